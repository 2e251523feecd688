import { describe, expect, it } from "vitest";
import type { BacnetObjectDetail } from "../bridge/types";
import {
  addPoint,
  drawnPoints,
  leadingNumber,
  PointLimit,
  pollInputMs,
  pollPeriodMs,
  presentValueText,
  seriesColor,
  SeriesPalette,
  type TrendPoint,
} from "./series";

const pts = (...ts: number[]): TrendPoint[] => ts.map((t) => ({ t, v: t }));

describe("addPoint", () => {
  const now = 1_000_000;
  // The window is 60 s: a point must be later than now - 65 s to stay.
  it.each<[string, TrendPoint[], number[]]>([
    ["keeps points inside the window and its slack", pts(now - 64_999, now - 1000), [now - 64_999, now - 1000, now]],
    ["drops a point exactly at the cutoff", pts(now - 65_000, now - 1000), [now - 1000, now]],
    ["drops every older point at once", pts(now - 400_000, now - 300_000, now - 66_000), [now]],
  ])("%s", (_, before, times) => {
    expect(addPoint(before, 1, now, 60).map((p) => p.t)).toEqual(times);
  });

  it("keeps the last 500 points, the new one last", () => {
    const full = Array.from({ length: PointLimit }, (_, i) => ({ t: now - PointLimit + i, v: i }));
    const after = addPoint(full, 42, now, 60);
    expect(after).toHaveLength(PointLimit);
    expect(after[0]).toEqual(full[1]);
    expect(after.at(-1)).toEqual({ t: now, v: 42 });
    expect(full).toHaveLength(PointLimit); // the old list is not changed
  });
});

describe("seriesColor", () => {
  it.each([
    [0, SeriesPalette[0]],
    [2, "#22c55e"],
    [7, "#f97316"],
    [8, SeriesPalette[0]],
    [10, SeriesPalette[2]],
  ])("with %i series before, %s", (count, color) => expect(seriesColor(count)).toBe(color));
});

describe("leadingNumber", () => {
  it.each<[string, number]>([
    ["21.5", 21.5],
    ["21.5 °C", 21.5],
    [" -3.25e2x", -325],
    ["+7", 7],
    [".5", 0.5],
    ["12.", 12],
    ["active", NaN],
    ["", NaN],
    ["-", NaN],
    ["°C 21", NaN],
  ])("%j -> %d", (text, n) => expect(leadingNumber(text)).toBe(n));
});

describe("presentValueText", () => {
  const entry = (property_identifier: number, raw_value: string) => ({
    property_name: "p",
    property_identifier,
    value: "Null" as const,
    raw_value,
  });
  const detail = (extra: Partial<BacnetObjectDetail>): BacnetObjectDetail => ({
    object_type: "analogInput",
    object_instance: 1,
    properties: [],
    ...extra,
  });
  it.each<[string, BacnetObjectDetail | null, string | null]>([
    ["present_value first", detail({ present_value: "21.5", properties: [entry(85, "9")] }), "21.5"],
    [
      "else the Present_Value entry",
      detail({ properties: [entry(77, "name"), entry(85, "19.25"), entry(85, "3")] }),
      "19.25",
    ],
    ["a null present_value counts as absent", detail({ present_value: null, properties: [entry(85, "4")] }), "4"],
    ["neither", detail({ properties: [entry(77, "name")] }), null],
    ["no answer", null, null],
  ])("%s", (_, d, text) => expect(presentValueText(d)).toBe(text));
});

describe("poll interval", () => {
  it.each([
    [50, 100],
    [100, 100],
    [250, 250],
  ])("a poll interval of %i runs the timer every %i ms", (ms, period) => expect(pollPeriodMs(ms)).toBe(period));

  it.each([
    ["", 1000],
    ["abc", 1000],
    ["50", 100],
    ["250", 250],
    ["0", 100],
  ])("the input %j sets %i", (text, ms) => expect(pollInputMs(text)).toBe(ms));
});

describe("drawnPoints", () => {
  it("draws from the cutoff on, without the first point there, one point per time, in seconds", () => {
    const points = [
      { t: 1000, v: 1 }, // before the cutoff
      { t: 5000, v: 2 }, // first at the cutoff: left out
      { t: 6000, v: 3 },
      { t: 6000, v: 4 }, // same time: only the first
      { t: 7500, v: 5 },
    ];
    expect(drawnPoints(points, 5000)).toEqual([
      [6, 7.5],
      [3, 5],
    ]);
  });

  it("one point in the window draws nothing", () => {
    expect(drawnPoints([{ t: 9000, v: 1 }], 5000)).toEqual([[], []]);
  });
});
