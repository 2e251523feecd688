import { describe, expect, it } from "vitest";
import {
  appendLogEntry,
  filterLog,
  logLineText,
  LogDisplayLimit,
  logWindow,
  type LogEntry,
  type LogFilter,
} from "./log";

const entries = (n: number, direction: LogEntry["direction"] = "info"): LogEntry[] =>
  Array.from({ length: n }, (_, i) => ({ timestamp: i, direction, message: `m${i}` }));

describe("logWindow", () => {
  it.each([
    [0, 0, 0],
    [1, 1, 0],
    [499, 499, 0],
    [500, 500, 0],
    [501, 500, 1],
    [650, 500, 150],
  ])("%i passing -> %i drawn, %i hidden", (n, drawn, hidden) => {
    const w = logWindow(entries(n));
    expect(w.shown).toHaveLength(drawn);
    expect(w.hidden).toBe(hidden);
    if (n > 0) expect(w.shown.at(-1)?.message).toBe(`m${n - 1}`);
    if (hidden > 0) expect(w.shown[0].message).toBe(`m${hidden}`);
  });

  it("limit is 500", () => expect(LogDisplayLimit).toBe(500));
});

describe("filterLog", () => {
  const mixed: LogEntry[] = [
    { timestamp: 1, direction: "tx", message: "a" },
    { timestamp: 2, direction: "rx", message: "b" },
    { timestamp: 3, direction: "info", message: "c" },
    { timestamp: 4, direction: "error", message: "d" },
  ];
  it.each<[LogFilter, string[]]>([
    ["all", ["a", "b", "c", "d"]],
    ["tx", ["a"]],
    ["rx", ["b"]],
    ["info", ["c"]],
  ])("%s keeps %j", (filter, messages) => {
    expect(filterLog(mixed, filter).map((e) => e.message)).toEqual(messages);
  });

  it("errors alone pass no filter but All", () => {
    const errors = entries(3, "error");
    expect(filterLog(errors, "info")).toEqual([]);
    expect(filterLog(errors, "all")).toHaveLength(3);
  });
});

describe("appendLogEntry", () => {
  it("adds at the end and never caps", () => {
    const list = entries(700);
    const next = appendLogEntry(list, "tx", "new", 12345);
    expect(next).toHaveLength(701);
    expect(next.at(-1)).toEqual({ timestamp: 12345, direction: "tx", message: "new" });
    expect(list).toHaveLength(700);
  });
});

describe("logLineText", () => {
  const t = new Date(2026, 0, 1, 8, 5, 1).getTime();
  it.each<[LogEntry["direction"], string]>([
    ["tx", "08:05:01 TX hello"],
    ["rx", "08:05:01 RX hello"],
    ["info", "08:05:01 ── hello"],
    ["error", "08:05:01 ✗ hello"],
  ])("%s", (direction, text) => {
    expect(logLineText({ timestamp: t, direction, message: "hello" })).toBe(text);
  });
});
