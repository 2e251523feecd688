import { describe, expect, it } from "vitest";
import {
  chartColours,
  DarkChartColours,
  fitRange,
  joinLines,
  LightChartColours,
  logicalRange,
  marginRange,
  timeTicks,
} from "./chart";

describe("chartColours", () => {
  it.each<[string | null, typeof DarkChartColours]>([
    [null, DarkChartColours],
    ["dark", DarkChartColours],
    ["light", LightChartColours],
  ])("data-theme %j", (theme, colours) => {
    if (theme === null) document.documentElement.removeAttribute("data-theme");
    else document.documentElement.setAttribute("data-theme", theme);
    expect(chartColours()).toEqual(colours);
    document.documentElement.removeAttribute("data-theme");
  });
});

describe("time scale", () => {
  const times = [100, 101, 102, 103, 104];

  it.each<[number[], number, { min: number; max: number } | null]>([
    [times, 12, { min: 100, max: 116 }],
    [[100, 102, 106], 5, { min: 100, max: 121 }],
    [[100], 12, { min: 100, max: 112 }],
    [[], 12, null],
  ])("fitting %j with a right offset of %i points", (t, offset, range) => expect(fitRange(t, offset)).toEqual(range));

  it.each<[number, number, { from: number; to: number }]>([
    [100, 116, { from: 0, to: 16 }],
    [101.5, 103.25, { from: 1.5, to: 3.25 }],
    [70, 89, { from: -30, to: -11 }],
    [70, 88.5, { from: -30, to: -11.5 }],
  ])("the range %d to %d lies at points %j", (min, max, range) => expect(logicalRange(times, min, max)).toEqual(range));

  it("has no logical range without points or without a scale", () => {
    expect(logicalRange([], 1, 2)).toBeNull();
    expect(logicalRange(times, null, 2)).toBeNull();
  });

  it("shows ticks as the time with seconds, and a new day's date over a longer span", () => {
    const at = (s: string) => new Date(s).getTime() / 1000;
    expect(timeTicks([at("2024-03-05T14:07:09"), at("2024-03-05T14:07:19")])).toEqual(["14:07:09", "14:07:19"]);
    expect(
      timeTicks([
        at("2024-03-05T12:00:00"),
        at("2024-03-05T18:00:00"),
        at("2024-03-06T00:00:00"),
        at("2024-03-06T18:00:00"),
      ]),
    ).toEqual(["2024-03-05", "18:00:00", "2024-03-06", "18:00:00"]);
  });
});

describe("marginRange", () => {
  it.each<[number | null, number | null, [number, number]]>([
    [10, 18, [9, 19]], // 10 % of the height free above and below
    [5, 5, [4.5, 5.5]],
    [0, 0, [-0.5, 0.5]],
    [null, null, [0, 1]],
  ])("%s..%s -> %j", (min, max, range) => {
    const [lo, hi] = marginRange(min, max);
    expect([lo, hi].map((v) => Math.round(v! * 1e9) / 1e9)).toEqual(range);
  });
});

describe("joinLines", () => {
  it("shares one ascending time column; a line's own gaps are null and its first of equal times counts", () => {
    expect(
      joinLines([
        [
          [1, 3, 3, 5],
          [10, 30, 31, 50],
        ],
        [
          [2, 3],
          [20, 33],
        ],
        [[], []],
      ]),
    ).toEqual([
      [1, 2, 3, 5],
      [10, null, 30, 50],
      [null, 20, 33, null],
      [null, null, null, null],
    ]);
  });

  it("places points that arrive out of order by their time", () => {
    expect(
      joinLines([
        [
          [5, 1, 3],
          [50, 10, 30],
        ],
      ]),
    ).toEqual([
      [1, 3, 5],
      [10, 30, 50],
    ]);
  });

  it("joins no lines into one empty time column", () => expect(joinLines([])).toEqual([[]]));
});
