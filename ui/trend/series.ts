// The live trend's series rules: colours, the point limits, where a value comes from.
import type { BacnetObjectDetail } from "../bridge/types";

export const SeriesPalette = [
  "#3b82f6",
  "#ef4444",
  "#22c55e",
  "#f59e0b",
  "#a855f7",
  "#ec4899",
  "#14b8a6",
  "#f97316",
] as const;

export const PointLimit = 500;
/** A point this much older than the window is dropped when its series gets the next one. */
export const WindowSlackMs = 5000;

export const PollFloorMs = 100;
export const DefaultPollMs = 1000;
export const DefaultWindowSec = 60;

/** The chart's window choices, in seconds, with their captions. */
export const TrendWindows: readonly { seconds: number; caption: string }[] = [
  { seconds: 30, caption: "30s" },
  { seconds: 60, caption: "1m" },
  { seconds: 300, caption: "5m" },
];

export interface TrendPoint {
  /** Milliseconds since the Unix epoch, the page's clock when the value arrived. */
  t: number;
  v: number;
}

/** The colour of a series added while `count` series exist; after a removal two can share one. */
export function seriesColor(count: number): string {
  return SeriesPalette[count % SeriesPalette.length];
}

/** The points with one more sample, trimmed to the window plus its slack and to the limit. */
export function addPoint(points: readonly TrendPoint[], value: number, now: number, windowSec: number): TrendPoint[] {
  const cutoff = now - windowSec * 1000 - WindowSlackMs;
  const kept = points.filter((p) => p.t > cutoff);
  kept.push({ t: now, v: value });
  return kept.length > PointLimit ? kept.slice(kept.length - PointLimit) : kept;
}

/**
 * What the chart draws of a series: its points from the cutoff on, without the first of them,
 * as (seconds, value) columns; of equal times only the first point counts.
 */
export function drawnPoints(points: readonly TrendPoint[], cutoffMs: number): [number[], number[]] {
  const xs: number[] = [];
  const ys: number[] = [];
  let skipped = false;
  let last = NaN;
  for (const p of points) {
    if (p.t < cutoffMs) continue;
    if (!skipped) {
      skipped = true;
      continue;
    }
    if (p.t === last) continue;
    last = p.t;
    xs.push(p.t / 1000);
    ys.push(p.v);
  }
  return [xs, ys];
}

const LeadingNumber = /^\s*[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/;

/** The decimal number a text begins with ("21.5 °C" gives 21.5), or NaN. */
export function leadingNumber(text: string): number {
  const m = LeadingNumber.exec(text);
  return m ? Number(m[0]) : NaN;
}

const PresentValueId = 85;

/** The present value's text of a read: `present_value`, else the Present_Value entry's raw text. */
export function presentValueText(detail: BacnetObjectDetail | null): string | null {
  if (!detail) return null;
  if (detail.present_value != null) return detail.present_value;
  return detail.properties?.find((p) => p.property_identifier === PresentValueId)?.raw_value ?? null;
}

/** The timer period of a poll interval. */
export function pollPeriodMs(pollMs: number): number {
  return Math.max(PollFloorMs, pollMs);
}

/** The poll interval the input's text sets: an empty or unreadable field gives the default. */
export function pollInputMs(text: string): number {
  const n = text.trim() === "" ? NaN : Number(text);
  return Math.max(PollFloorMs, Number.isNaN(n) ? DefaultPollMs : n);
}
