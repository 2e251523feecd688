import { describe, expect, it } from "vitest";
import { csvQuote, logExportFileName, logToCsv } from "./csv";
import type { LogEntry } from "./log";
import { formatLogTimeMs } from "./time";

describe("csvQuote", () => {
  it.each([
    ["plain", '"plain"'],
    ["", '""'],
    ['say "hi"', '"say ""hi"""'],
    ['""', '""""""'],
    ["a,b", '"a,b"'],
    ["line\nbreak", '"line\nbreak"'],
  ])("%j -> %j", (text, quoted) => {
    expect(csvQuote(text)).toBe(quoted);
  });
});

describe("logToCsv", () => {
  const t = new Date(2026, 11, 14, 18, 55, 3, 42).getTime();
  const entry = (direction: LogEntry["direction"], message: string): LogEntry => ({ timestamp: t, direction, message });

  it("has only the header for no entries", () => {
    expect(logToCsv([])).toBe("Timestamp,Direction,Message");
  });

  it("writes labels, ms times and quoted messages, no trailing newline", () => {
    const csv = logToCsv([
      entry("tx", "Write 21.5 (float64) to Setpoint"),
      entry("rx", "x"),
      entry("info", 'He said "a, b"'),
      entry("error", "Not connected"),
    ]);
    expect(csv).toBe(
      [
        "Timestamp,Direction,Message",
        '18:55:03.042,TX,"Write 21.5 (float64) to Setpoint"',
        '18:55:03.042,RX,"x"',
        '18:55:03.042,──,"He said ""a, b"""',
        '18:55:03.042,✗,"Not connected"',
      ].join("\n"),
    );
    expect(formatLogTimeMs(t)).toBe("18:55:03.042");
  });
});

describe("logExportFileName", () => {
  it.each([
    ["2026-12-14T18:55:03.042Z", "modbus-log-2026-12-14T18-55-03.csv"],
    ["2026-01-02T00:00:00.999Z", "modbus-log-2026-01-02T00-00-00.csv"],
    ["1999-12-31T23:59:59.000Z", "modbus-log-1999-12-31T23-59-59.csv"],
  ])("%s -> %s (UTC)", (iso, name) => {
    expect(logExportFileName(new Date(iso))).toBe(name);
  });
});
