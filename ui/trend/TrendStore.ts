// Placeholder of the live trend's store with its full interface; the trend replaces it.
import { useMemo, useState } from "react";
import type { TrendObject } from "../browser/ObjectBrowser";

export type TrendSource = "poll" | "cov";

export interface TrendSeries {
  key: string;
  name: string;
  color: string;
  source: TrendSource;
  obj: TrendObject;
  points: { t: number; v: number }[];
}

export interface TrendStore {
  series: TrendSeries[];
  hasSeries: boolean;
  pollMs: number;
  windowSec: number;
  toggle(obj: TrendObject, name: string): void;
  remove(key: string): void;
  setSource(key: string, source: TrendSource): void;
  setPollMs(ms: number): void;
  setWindowSec(seconds: number): void;
}

export function useTrendStore(_connected: boolean): TrendStore {
  const [pollMs, setPollMs] = useState(1000);
  const [windowSec, setWindowSec] = useState(60);
  return useMemo(
    () => ({
      series: [],
      hasSeries: false,
      pollMs,
      windowSec,
      toggle: () => undefined,
      remove: () => undefined,
      setSource: () => undefined,
      setPollMs,
      setWindowSec,
    }),
    [pollMs, windowSec],
  );
}
