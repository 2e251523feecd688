import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SimSnapPoint, SimSnapshot } from "../bridge/types";
import { appendHistory, Flasher, HistoryLimit, panelGroups, sliderRange, sparklinePoints, type History } from "./panel";

const point = (key: string, over: Partial<SimSnapPoint> = {}): SimSnapPoint => ({
  key,
  label: key,
  object_type: "analogInput",
  object_instance: 1,
  unit: null,
  value: 0,
  display: "0",
  writable: false,
  kind: "analog",
  decimals: 0,
  min: null,
  max: null,
  ...over,
});
const snapshot = (points: SimSnapPoint[]): SimSnapshot => ({ device_id: 1, port: 47808, running: true, points });

describe("panelGroups", () => {
  it("splits by writable and kind, keeping snapshot order", () => {
    const points = [
      point("ai", { writable: false, kind: "analog" }),
      point("bv", { writable: true, kind: "bool" }),
      point("av", { writable: true, kind: "analog" }),
      point("bi", { writable: false, kind: "bool" }),
      point("ao", { writable: true, kind: "analog" }),
    ];
    const g = panelGroups(points);
    expect([g.sensors, g.setpoints, g.outputs].map((ps) => ps.map((p) => p.key))).toEqual([
      ["ai", "bi"],
      ["av", "ao"],
      ["bv"],
    ]);
  });
});

describe("sliderRange", () => {
  it.each([
    ["TempSetpoint: no bounds, 1 decimal", null, null, 1, { min: 0, max: 100, step: 0.1 }],
    ["COP", 3.5, 5, 2, { min: 3.5, max: 5, step: 0.01 }],
    ["MinAirflow: no bounds, 0 decimals", null, null, 0, { min: 0, max: 100, step: 1 }],
    ["only a lower bound", -20, null, 3, { min: -20, max: 100, step: 0.001 }],
    ["a bound of 0 is kept", 0, 0, 0, { min: 0, max: 0, step: 1 }],
  ])("%s", (_what, min, max, decimals, range) => {
    expect(sliderRange({ min, max, decimals })).toEqual(range);
  });
});

describe("sparklinePoints", () => {
  it.each([
    ["no values", [], null],
    ["one value", [5], null],
    ["two equal values: range taken as 1, drawn at the bottom", [3, 3], "0,30 200,30"],
    ["lowest at 30, highest at 2", [10, 20], "0,30 200,2"],
    ["three values over the width", [0, 4, 2], "0,30 100,2 200,16"],
    ["negative values", [-1, -3], "0,2 200,30"],
  ])("%s", (_what, data, expected) => {
    expect(sparklinePoints(data)).toBe(expected);
  });
});

describe("appendHistory", () => {
  it("adds one value per point and tick, keeps the last 60, and skips a value that is not finite", () => {
    let h: History = {};
    for (let i = 1; i <= HistoryLimit + 5; i++)
      h = appendHistory(h, snapshot([point("a", { value: i }), point("b", { value: i % 2 ? null : i })]));
    expect(h.a).toHaveLength(60);
    expect(h.a[0]).toBe(6);
    expect(h.a.at(-1)).toBe(65);
    expect(h.b).toHaveLength(32);
    expect(h.b.every((v) => v % 2 === 0)).toBe(true);
  });

  it("keeps the history of a point that the snapshot no longer has", () => {
    const h = appendHistory(
      appendHistory({}, snapshot([point("a", { value: 1 })])),
      snapshot([point("b", { value: 2 })]),
    );
    expect(h).toEqual({ a: [1], b: [2] });
  });
});

describe("Flasher", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  // Each step: at time t (ms), either a write of a key or just a look; then the outlined key.
  type Step = [t: number, write: string | null, outlined: string | null];
  it.each<[string, Step[]]>([
    [
      "one write: outlined for 700 ms",
      [
        [0, "a", "a"],
        [699, null, "a"],
        [700, null, null],
      ],
    ],
    [
      "a second key within 700 ms takes the outline; the first timer leaves it alone",
      [
        [0, "a", "a"],
        [300, "b", "b"],
        [700, null, "b"],
        [999, null, "b"],
        [1000, null, null],
      ],
    ],
    [
      "the same key again: the first write's timer clears it",
      [
        [0, "a", "a"],
        [500, "a", "a"],
        [700, null, null],
        [1200, null, null],
      ],
    ],
    [
      "a, b, then a again: the timer of the first write of a clears it",
      [
        [0, "a", "a"],
        [100, "b", "b"],
        [200, "a", "a"],
        [699, null, "a"],
        [700, null, null],
        [900, null, null],
      ],
    ],
  ])("%s", (_what, steps) => {
    let outlined: string | null = null;
    const f = new Flasher((k) => (outlined = k));
    let now = 0;
    for (const [t, write, expected] of steps) {
      vi.advanceTimersByTime(t - now);
      now = t;
      if (write) f.flash(write);
      expect([t, outlined]).toEqual([t, expected]);
    }
    f.dispose();
  });

  it("dispose drops the pending timers", () => {
    const seen: (string | null)[] = [];
    const f = new Flasher((k) => seen.push(k));
    f.flash("a");
    f.dispose();
    vi.advanceTimersByTime(1000);
    expect(seen).toEqual(["a"]);
  });
});
