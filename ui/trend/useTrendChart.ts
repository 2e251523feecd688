// The live trend's uPlot chart: made afresh for each theme, drawn at most once a frame with the
// newest series, and following the live end until the user moves the view away from it.
import { useEffect, useLayoutEffect, useRef, useState, type MutableRefObject } from "react";
import uPlot from "./uplot";
import {
  chartColours,
  chartOptions,
  crosshairStyle,
  fitRange,
  joinLines,
  lineSeries,
  logicalRange,
  type LineStyle,
} from "./chart";
import { drawnPoints, seriesColor, type TrendPoint } from "./series";

export const LiveRightOffset = 12;
/** The view counts as moved away from the live data once its end lies here or further left, in
 *  points from the newest point (negative: left of it); the live view ends at `LiveRightOffset`. */
export const ScrolledAwayEnd = -11;

/** Whether the view from `min` to `max` over the drawn `times` lies away from the live data;
 *  none without points or without a range. */
export function scrolledAwayView(
  times: ArrayLike<number>,
  min: number | null | undefined,
  max: number | null | undefined,
): boolean | null {
  const range = logicalRange(times, min, max);
  return range && range.to - (times.length - 1) <= ScrolledAwayEnd;
}

/** What the chart draws of a series. */
export interface DrawnSeries {
  name: string;
  color: string;
  points: TrendPoint[];
}

interface Inputs {
  series: readonly DrawnSeries[];
  windowSec: number;
  scrolledAway: boolean;
}

const lineStyles = (series: readonly DrawnSeries[]): LineStyle[] =>
  series.map((s, i) => ({ label: s.name, color: s.color || seriesColor(i), curved: true }));

const sameLines = (a: readonly LineStyle[], b: readonly LineStyle[]) =>
  a.length === b.length && a.every((l, i) => l.label === b[i].label && l.color === b[i].color);

function containerSize(el: HTMLElement) {
  return { width: el.clientWidth, height: el.clientHeight };
}

/** Moves the view to the live end; `fitting` marks the range change as the chart's own. */
function fitLive(u: uPlot, fitting: MutableRefObject<boolean>) {
  const range = fitRange(u.data[0], LiveRightOffset);
  if (!range) return;
  if (range.min !== u.scales.x.min || range.max !== u.scales.x.max) {
    fitting.current = true;
    u.setScale("x", range);
  }
}

function drawInputs(
  u: uPlot,
  lines: MutableRefObject<LineStyle[]>,
  fitting: MutableRefObject<boolean>,
  inputs: Inputs,
) {
  const { series: list, windowSec: win, scrolledAway: away } = inputs;
  const cutoff = Date.now() - win * 1000;
  const styles = lineStyles(list);
  u.batch(() => {
    if (!sameLines(styles, lines.current)) {
      for (let i = u.series.length - 1; i > 0; i--) u.delSeries(i);
      styles.forEach((l, i) => u.addSeries(lineSeries(l), i + 1));
      lines.current = styles;
    }
    u.setData(joinLines(list.map((s) => drawnPoints(s.points, cutoff))), false);
    if (list.length > 0 && !away) fitLive(u, fitting);
    else if (u.scales.x.min != null) u.setScale("x", { min: u.scales.x.min, max: u.scales.x.max! });
  });
}

export function useTrendChart(series: readonly DrawnSeries[], windowSec: number, theme: string) {
  const area = useRef<HTMLDivElement>(null);
  const chart = useRef<uPlot | null>(null);
  const lines = useRef<LineStyle[]>([]);
  // Set before each fit the chart makes itself; the range change it causes is not the user's.
  const fitting = useRef(false);
  const frame = useRef(0);
  const [scrolledAway, setScrolledAway] = useState(false);
  const [crosshair, setCrosshair] = useState<Record<string, string>>({});

  // The newest inputs, drawn at the next frame however many changes arrive before it.
  const latest = useRef<Inputs>({ series, windowSec, scrolledAway });
  latest.current = { series, windowSec, scrolledAway };

  const draw = () => {
    frame.current = 0;
    if (chart.current) drawInputs(chart.current, lines, fitting, latest.current);
  };

  // A new chart whenever the theme changes; colours come from the document at that moment.
  useLayoutEffect(() => {
    const el = area.current!;
    const colours = chartColours();
    setCrosshair(crosshairStyle(colours));
    const onTimeRange = (c: uPlot) => {
      if (fitting.current) {
        fitting.current = false;
        return;
      }
      const away = scrolledAwayView(c.data[0], c.scales.x.min, c.scales.x.max);
      if (away !== null) setScrolledAway(away);
    };
    const u = new uPlot(chartOptions({ colours, ...containerSize(el), lines: [], onTimeRange }), [[]], el);
    chart.current = u;
    lines.current = [];
    const resize =
      typeof ResizeObserver === "undefined" ? null : new ResizeObserver(() => u.setSize(containerSize(el)));
    resize?.observe(el);
    draw();
    return () => {
      resize?.disconnect();
      cancelAnimationFrame(frame.current);
      frame.current = 0;
      chart.current = null;
      u.destroy();
    };
    // draw reads its inputs through `latest`.
  }, [theme]);

  useEffect(() => {
    if (!frame.current) frame.current = requestAnimationFrame(draw);
  }, [series, windowSec, scrolledAway]);

  const reset = () => {
    setScrolledAway(false);
    const u = chart.current;
    if (u) {
      fitting.current = false;
      fitLive(u, fitting);
    }
  };

  return { area, crosshair, scrolledAway, reset };
}
