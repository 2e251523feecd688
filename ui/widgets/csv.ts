import { LogDirectionStyle, type LogEntry } from "./log";
import { formatLogTimeMs } from "./time";

export function csvQuote(text: string): string {
  return `"${text.replaceAll('"', '""')}"`;
}

export function logToCsv(entries: readonly LogEntry[]): string {
  const lines = ["Timestamp,Direction,Message"];
  for (const e of entries) {
    lines.push(`${formatLogTimeMs(e.timestamp)},${LogDirectionStyle[e.direction].label},${csvQuote(e.message)}`);
  }
  return lines.join("\n");
}

/** modbus-log-2026-12-14T18-55-03.csv, from the UTC time. */
export function logExportFileName(now: Date): string {
  return `modbus-log-${now.toISOString().slice(0, 19).replaceAll(":", "-")}.csv`;
}
