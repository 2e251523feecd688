// The live trend's shared types: a series as the store and its feeds hold it, and as the chart
// and its header draw it.
import type { TrendObject } from "../browser/tree";
import type { TrendPoint } from "./series";

export type TrendSource = "poll" | "cov";

export interface TrendSeries {
  key: string;
  name: string;
  color: string;
  source: TrendSource;
  obj: TrendObject;
  points: TrendPoint[];
}

export type SeriesMap = ReadonlyMap<string, TrendSeries>;

export interface TrendChartSeries {
  id: string;
  name: string;
  color: string;
  source: TrendSource;
  points: TrendPoint[];
}

export interface TrendChartProps {
  series: TrendChartSeries[];
  onRemove: (id: string) => void;
  windowSec: number;
  onWindowChange: (seconds: number) => void;
  pollMs?: number;
  onPollMsChange?: (ms: number) => void;
  onSourceChange?: (id: string, source: TrendSource) => void;
  theme: "dark" | "light";
}
