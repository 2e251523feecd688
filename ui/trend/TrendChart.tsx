// Placeholder with the chart's inputs; the trend replaces it.
import type { TrendSource } from "./TrendStore";

export interface TrendChartSeries {
  id: string;
  name: string;
  color: string;
  source: TrendSource;
  points: { t: number; v: number }[];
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

export function TrendChart(_props: TrendChartProps) {
  return <div className="placeholder-view">Trend chart</div>;
}
