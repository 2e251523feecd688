import { formatLogTime } from "./time";

export type LogDirection = "tx" | "rx" | "info" | "error";

export interface LogEntry {
  timestamp: number;
  direction: LogDirection;
  message: string;
}

export type AppendLog = (direction: LogDirection, message: string) => void;

export const LogDirectionStyle: Record<LogDirection, { color: string; label: string }> = {
  tx: { color: "var(--accent)", label: "TX" },
  rx: { color: "var(--success)", label: "RX" },
  info: { color: "var(--text-muted)", label: "──" },
  error: { color: "var(--danger)", label: "✗" },
};

export const LogDisplayLimit = 500;

export type LogFilter = "all" | "tx" | "rx" | "info";

/** The list with one more entry; the list itself is never changed or capped. */
export function appendLogEntry(
  entries: readonly LogEntry[],
  direction: LogDirection,
  message: string,
  now: number = Date.now(),
): LogEntry[] {
  return [...entries, { timestamp: now, direction, message }];
}

export function filterLog(entries: readonly LogEntry[], filter: LogFilter): LogEntry[] {
  return filter === "all" ? [...entries] : entries.filter((e) => e.direction === filter);
}

/** The lines to draw: at most the last LogDisplayLimit, and how many are left out. */
export function logWindow(
  passing: readonly LogEntry[],
  limit: number = LogDisplayLimit,
): { shown: LogEntry[]; hidden: number } {
  const hidden = Math.max(0, passing.length - limit);
  return { shown: passing.slice(hidden), hidden };
}

export function logLineText(entry: LogEntry): string {
  return `${formatLogTime(entry.timestamp)} ${LogDirectionStyle[entry.direction].label} ${entry.message}`;
}
