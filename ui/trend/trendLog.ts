// Paging, chart points and CSV text of a trend log's records.
import type { LogRecord } from "../bridge/types";
import { csvQuote } from "../widgets/csv";
import { leadingNumber } from "./series";

export const TrendLogPageSize = 60;

export interface TrendLogPage {
  /** The reference index: the newest record the page asks for (records count from 1). */
  startIndex: number;
  /** Negative: the page is the records up to and including the reference index. */
  count: number;
}

/**
 * The next page to read, newest first: the page that ends just before the oldest record shown;
 * none once every record of the total is shown.
 */
export function nextTrendLogPage(total: number, shown: number): TrendLogPage | null {
  if (shown >= total) return null;
  return { startIndex: total - shown, count: -TrendLogPageSize };
}

export function trendLogHasMore(total: number, shown: number): boolean {
  return shown < total;
}

/** Milliseconds of a record's local date and time; a date alone is its local midnight. */
function localTime(text: string): number {
  if (text === "") return NaN;
  return new Date(/^\d{4}-\d{2}-\d{2}$/.test(text) ? `${text}T00:00:00` : text).getTime();
}

/**
 * The chart's points: (seconds, value) for each record whose value reads as a number and whose
 * timestamp as a local date and time, the first of any equal times; ascending in time.
 */
export function trendLogPoints(records: readonly LogRecord[]): [number, number][] {
  const seen = new Set<number>();
  const points: [number, number][] = [];
  for (const r of records) {
    const v = leadingNumber(r.value);
    const ms = localTime(r.timestamp);
    if (!Number.isFinite(v) || Number.isNaN(ms) || seen.has(ms)) continue;
    seen.add(ms);
    points.push([ms / 1000, v]);
  }
  return points.sort((a, b) => a[0] - b[0]);
}

export function hasNumericValue(records: readonly LogRecord[]): boolean {
  return records.some((r) => Number.isFinite(leadingNumber(r.value)));
}

/** The CSV file: every field quoted with inner quotes doubled; no flags leave the last field empty. */
export function trendLogCsv(records: readonly LogRecord[]): string {
  const lines = ["Timestamp,Value,Status Flags"];
  for (const r of records) {
    lines.push(`${csvQuote(r.timestamp)},${csvQuote(r.value)},${r.status_flags ? csvQuote(r.status_flags) : ""}`);
  }
  return lines.join("\n");
}

export const TrendLogCsvMime = "text/csv;charset=utf-8;";

export function trendLogFileName(instance: number): string {
  return `trend-log-${instance}.csv`;
}
