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
import { TrendChart, type TrendChartProps, type TrendChartSeries } from "./TrendChart";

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

describe("TrendChart following the live data", () => {
  it("a view moved far left of the data stays put until Reset; nearer moves are refitted", async () => {
    const { rerender } = render(<TrendChart {...props()} />);
    await frame();
    const u = last();

    // A zoom inside the data is not a move away: the next points fit again.
    await act(async () => u.setScale("x", { min: secs(3), max: secs(2) }));
    expect(screen.queryByRole("button", { name: "Reset chart view to follow live data" })).toBeNull();
    rerender(<TrendChart {...props({ series: [line("a:1", [4, 3, 2, 1, 0.5])] })} />);
    await frame();
    expect(u.scales.x.max).toBeCloseTo(secs(0.5) + 12 * (2.5 / 3)); // 12 points at the mean spacing

    // The end far before the first point: moved away.
    const away = { min: secs(3) - 90, max: secs(3) - 60 };
    await act(async () => u.setScale("x", away));
    const reset = screen.getByRole("button", { name: "Reset chart view to follow live data" });
    rerender(<TrendChart {...props({ series: [line("a:1", [4, 3, 2, 1, 0.5, 0])] })} />);
    await frame();
    expect([u.scales.x.min, u.scales.x.max]).toEqual([away.min, away.max]);
    expect(u.data[0]).toHaveLength(5);

    fireEvent.click(reset);
    await frame();
    expect(screen.queryByRole("button", { name: "Reset chart view to follow live data" })).toBeNull();
    expect(u.scales.x.min).toBe(secs(3));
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
