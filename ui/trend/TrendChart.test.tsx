import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import type uPlot from "uplot";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

// Every chart the component makes, as uPlot made it.
const charts = vi.hoisted(() => [] as uPlot[]);
vi.mock("uplot", async (importOriginal) => {
  const real = (await importOriginal<{ default: typeof uPlot }>()).default;
  function Recorded(...args: ConstructorParameters<typeof uPlot>) {
    const u = new real(...args);
    charts.push(u);
    return u;
  }
  Object.assign(Recorded, real);
  return { default: Recorded };
});

import { LightChartColours } from "./chart";
import { LiveRightOffset, TrendChart, type TrendChartProps, type TrendChartSeries } from "./TrendChart";
import { scrolledAwayView } from "./useTrendChart";

const now = Date.now();
const at = (secondsAgo: number[]) => secondsAgo.map((s, i) => ({ t: now - s * 1000, v: i }));
const line = (id: string, secondsAgo: number[], color = "#3b82f6"): TrendChartSeries => ({
  id,
  name: `Name ${id}`,
  color,
  source: "poll",
  points: at(secondsAgo),
});

const props = (over: Partial<TrendChartProps> = {}): TrendChartProps => ({
  series: [line("a:1", [4, 3, 2, 1])],
  onRemove: vi.fn(),
  windowSec: 60,
  onWindowChange: vi.fn(),
  theme: "dark",
  ...over,
});

/** Lets the next frame draw and uPlot commit. */
const frame = () => act(async () => void (await new Promise((r) => requestAnimationFrame(() => r(null)))));
const last = () => charts[charts.length - 1];
const strokeOf = (u: uPlot, i: number) => (u.series[i].stroke as (u: uPlot, i: number) => string)(u, i);
const secs = (secondsAgo: number) => (now - secondsAgo * 1000) / 1000;

beforeEach(() => {
  charts.length = 0;
});
afterEach(() => {
  cleanup();
  document.documentElement.removeAttribute("data-theme");
});

describe("TrendChart drawing", () => {
  it("draws new points on the same chart and fits it with 12 points to spare", async () => {
    const { rerender } = render(<TrendChart {...props()} />);
    await frame();
    expect(charts).toHaveLength(1);
    const u = last();
    // The oldest point in the window is left out.
    expect(u.data[0]).toEqual([secs(3), secs(2), secs(1)]);
    expect(u.series.map((s) => s.label).slice(1)).toEqual(["Name a:1"]);
    expect(strokeOf(u, 1)).toBe("#3b82f6");
    expect([u.scales.x.min, u.scales.x.max]).toEqual([secs(3), secs(1) + 12]);

    rerender(<TrendChart {...props({ series: [line("a:1", [4, 3, 2, 1, 0])] })} />);
    await frame();
    expect(charts).toHaveLength(1);
    expect(u.data[0]).toEqual([secs(3), secs(2), secs(1), secs(0)]);
    expect(u.scales.x.max).toBeCloseTo(secs(0) + 12);
  });

  it("adds and removes lines on the same chart, each line on the shared time column", async () => {
    const { rerender } = render(<TrendChart {...props()} />);
    await frame();
    rerender(<TrendChart {...props({ series: [line("a:1", [4, 3, 2]), line("b:2", [3.5, 2.5, 1.5], "#ef4444")] })} />);
    await frame();
    const u = last();
    expect(charts).toHaveLength(1);
    expect(u.series.slice(1).map((s) => s.label)).toEqual(["Name a:1", "Name b:2"]);
    expect(strokeOf(u, 2)).toBe("#ef4444");
    expect(u.data[0]).toEqual([secs(3), secs(2.5), secs(2), secs(1.5)]);
    expect(u.data[1]).toEqual([1, null, 2, null]);
    expect(u.data[2]).toEqual([null, 1, null, 2]);

    rerender(<TrendChart {...props({ series: [line("b:2", [3.5, 2.5, 1.5], "#ef4444")] })} />);
    await frame();
    expect(u.series.slice(1).map((s) => s.label)).toEqual(["Name b:2"]);
    expect(charts).toHaveLength(1);
  });

  it("points outside the window are not drawn", async () => {
    render(<TrendChart {...props({ windowSec: 30, series: [line("a:1", [100, 45, 20, 10, 5])] })} />);
    await frame();
    expect(last().data[0]).toEqual([secs(10), secs(5)]);
  });

  it("a new theme makes a new chart in place of the old one, coloured as the document says", async () => {
    const { rerender, container } = render(<TrendChart {...props()} />);
    await frame();
    document.documentElement.setAttribute("data-theme", "light");
    rerender(<TrendChart {...props({ theme: "light" })} />);
    await frame();
    expect(charts).toHaveLength(2);
    expect(container.querySelectorAll(".uplot")).toHaveLength(1);
    const u = last();
    const axis = u.axes[0] as {
      stroke: (u: uPlot, i: number) => string;
      grid: { stroke: (u: uPlot, i: number) => string };
    };
    expect(axis.stroke(u, 0)).toBe(LightChartColours.text);
    expect(axis.grid.stroke(u, 0)).toBe(LightChartColours.grid);
    const area = screen.getByRole("img", { name: "Trend chart showing live data" });
    expect(area.style.getPropertyValue("--chart-crosshair")).toBe(LightChartColours.crosshair);
    expect(u.data[0]).toHaveLength(3);
  });
});

describe("scrolledAwayView", () => {
  const times = Array.from({ length: 30 }, (_, i) => 1000 + i); // newest 1029, one second apart

  it.each<[string, number[], number | null, number | null, boolean | null]>([
    ["at the live edge", times, 1000, 1029 + LiveRightOffset, false],
    ["ending at the newest point", times, 1000, 1029, false],
    ["10 points left of the newest", times, 1005, 1019, false],
    ["11 points left of the newest", times, 1005, 1018, true],
    ["inside the older points", times, 1002, 1008, true],
    ["wholly before the first point", times, 900, 950, true],
    ["two points, at the live edge", [1000, 1001], 1000, 1001 + LiveRightOffset, false],
    ["two points, 11 left of the newest", [1000, 1001], 980, 990, true],
    ["one point, 10 left of it", [1000], 980, 990, false],
    ["one point, 11 left of it", [1000], 980, 989, true],
    ["no points", [], 1000, 1012, null],
    ["no range", times, null, null, null],
  ])("%s", (_case, t, min, max, away) => expect(scrolledAwayView(t, min, max)).toBe(away));
});

describe("TrendChart following the live data", () => {
  // One point a second from 40 seconds ago to 10 seconds ago, then the newer ones given.
  const upTo = (...newer: number[]) => [line("a:1", [...Array.from({ length: 31 }, (_, i) => 40 - i), ...newer])];
  const resetButton = () => screen.queryByRole("button", { name: "Reset chart view to follow live data" });

  it("a view ending 11 points or more left of the newest stays put until Reset; nearer ones are refitted", async () => {
    const { rerender } = render(<TrendChart {...props({ series: upTo() })} />);
    await frame();
    const u = last();
    expect(u.scales.x.max).toBeCloseTo(secs(10) + LiveRightOffset);

    // A zoom ending 10.5 points left of the newest still follows: the next point fits again.
    const zoom = { min: secs(30), max: secs(20.5) };
    await act(async () => u.setScale("x", zoom));
    expect(resetButton()).toBeNull();
    rerender(<TrendChart {...props({ series: upTo(9) })} />);
    await frame();
    expect(u.scales.x.max).toBeCloseTo(secs(9) + LiveRightOffset);

    // The same zoom now ends 11.5 points left of the newest: moved away, and kept as points arrive.
    await act(async () => u.setScale("x", zoom));
    expect(resetButton()).not.toBeNull();
    rerender(<TrendChart {...props({ series: upTo(9, 8) })} />);
    await frame();
    expect([u.scales.x.min, u.scales.x.max]).toEqual([zoom.min, zoom.max]);
    expect(u.data[0]).toHaveLength(32);
    expect(resetButton()).not.toBeNull();

    // Reset follows the live data again, also for the points after it.
    fireEvent.click(resetButton()!);
    await frame();
    expect(resetButton()).toBeNull();
    expect(u.scales.x.min).toBe(secs(39));
    expect(u.scales.x.max).toBeCloseTo(secs(8) + LiveRightOffset);
    rerender(<TrendChart {...props({ series: upTo(9, 8, 7) })} />);
    await frame();
    expect(u.scales.x.max).toBeCloseTo(secs(7) + LiveRightOffset);
    expect(resetButton()).toBeNull();
  });

  it("a view moved wholly before the first point is away too", async () => {
    const { rerender } = render(<TrendChart {...props()} />);
    await frame();
    const u = last();
    const away = { min: secs(3) - 90, max: secs(3) - 60 };
    await act(async () => u.setScale("x", away));
    expect(resetButton()).not.toBeNull();
    rerender(<TrendChart {...props({ series: [line("a:1", [4, 3, 2, 1, 0.5, 0])] })} />);
    await frame();
    expect([u.scales.x.min, u.scales.x.max]).toEqual([away.min, away.max]);
  });
});

describe("TrendChart controls", () => {
  it("legend chips: Poll sets the source, COV shows the notice, the cross removes", () => {
    const onSourceChange = vi.fn();
    const onRemove = vi.fn();
    render(<TrendChart {...props({ onSourceChange, onRemove })} />);
    const poll = screen.getByTitle("Data source: Poll");
    expect(poll.getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(poll);
    expect(onSourceChange).toHaveBeenCalledWith("a:1", "poll");

    fireEvent.click(screen.getByTitle("COV — under development"));
    expect(screen.getByText("COV subscriptions are under development — using Poll for now.")).toBeTruthy();
    expect(onSourceChange).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByText("Dismiss"));
    expect(screen.queryByText("COV subscriptions are under development — using Poll for now.")).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "Remove Name a:1 from trend" }));
    expect(onRemove).toHaveBeenCalledWith("a:1");
  });

  it("without their callbacks there are no source buttons and no poll input", () => {
    render(<TrendChart {...props()} />);
    expect(screen.queryByTitle("Data source: Poll")).toBeNull();
    expect(screen.queryByRole("spinbutton")).toBeNull();
  });

  it("window buttons show the current window and set another", () => {
    const onWindowChange = vi.fn();
    render(<TrendChart {...props({ onWindowChange })} />);
    const pressed = ["30s", "1m", "5m"].map((c) =>
      screen.getByRole("button", { name: c }).getAttribute("aria-pressed"),
    );
    expect(pressed).toEqual(["false", "true", "false"]);
    fireEvent.click(screen.getByRole("button", { name: "5m" }));
    expect(onWindowChange).toHaveBeenCalledWith(300);
  });

  it("the poll input sets at least 100 ms, 1000 when cleared, and keeps the typed text", () => {
    const onPollMsChange = vi.fn();
    render(<TrendChart {...props({ pollMs: 1000, onPollMsChange })} />);
    const input = screen.getByRole("spinbutton") as HTMLInputElement;
    expect(input.value).toBe("1000");
    for (const [text, ms] of [
      ["5", 100],
      ["50", 100],
      ["250", 250],
      ["", 1000],
    ] as const) {
      fireEvent.change(input, { target: { value: text } });
      expect(onPollMsChange).toHaveBeenLastCalledWith(ms);
      expect(input.value).toBe(text);
    }
    fireEvent.blur(input);
    expect(input.value).toBe("1000");
  });
});
