// The time-series chart on uPlot: colours, axes and crosshair, fitting the time scale to its
// content with a right offset, and the visible range measured in points ("bars").
import uPlot from "./uplot";

export interface ChartColours {
  text: string;
  grid: string;
  crosshair: string;
}

export const DarkChartColours: ChartColours = {
  text: "#6b7280",
  grid: "rgba(255,255,255,0.05)",
  crosshair: "rgba(255,255,255,0.08)",
};
export const LightChartColours: ChartColours = {
  text: "#9ca3af",
  grid: "rgba(0,0,0,0.06)",
  crosshair: "rgba(0,0,0,0.08)",
};

/** The colours of the theme the root element forces: light only when it says so. */
export function chartColours(doc: Document = document): ChartColours {
  return doc.documentElement.getAttribute("data-theme") === "light" ? LightChartColours : DarkChartColours;
}

/** Empty space above and below the data, as a share of the plot's height. */
export const PriceMargin = 0.1;
export const LineWidth = 1.5;

const AxisFont = '11px -apple-system, BlinkMacSystemFont, "SF Pro Text", Inter, system-ui, sans-serif';
const timeText = uPlot.fmtDate("{HH}:{mm}:{ss}");
const dateText = uPlot.fmtDate("{YYYY}-{MM}-{DD}");
const DaySecs = 86400;
/** Tick steps of the time axis in seconds: never below a second, as its texts show seconds. */
const TimeIncrs = [
  1,
  2,
  5,
  10,
  15,
  30,
  60,
  120,
  300,
  600,
  900,
  1800,
  3600,
  7200,
  10800,
  21600,
  43200,
  DaySecs,
  2 * DaySecs,
  7 * DaySecs,
  30 * DaySecs,
  365 * DaySecs,
];

/** Tick texts of the time axis: the time with seconds; over more than a day, a tick that starts
 *  a new day shows its date. */
export function timeTicks(splits: readonly number[]): string[] {
  const long = splits.length > 1 && splits[splits.length - 1] - splits[0] > DaySecs;
  let lastDay = "";
  return splits.map((s) => {
    const d = new Date(s * 1000);
    const day = dateText(d);
    const label = long && day !== lastDay ? day : timeText(d);
    lastDay = day;
    return label;
  });
}

/** The value range with the margins kept free above and below. */
export function marginRange(min: number | null, max: number | null): uPlot.Range.MinMax {
  if (min == null || max == null || !Number.isFinite(min) || !Number.isFinite(max)) return [0, 1];
  const span = max - min || Math.abs(max) * 0.2 || 1;
  const pad = (span * PriceMargin) / (1 - 2 * PriceMargin);
  return max === min ? [min - span / 2, max + span / 2] : [min - pad, max + pad];
}

/** Seconds per point: the mean spacing of the drawn times, one second with fewer than two. */
function barSeconds(times: ArrayLike<number>): number {
  const n = times.length;
  return n > 1 && times[n - 1] > times[0] ? (times[n - 1] - times[0]) / (n - 1) : 1;
}

/** The time range that shows every point, with the right offset after the newest. */
export function fitRange(times: ArrayLike<number>, rightOffset: number): { min: number; max: number } | null {
  const n = times.length;
  if (n === 0) return null;
  return { min: times[0], max: times[n - 1] + rightOffset * barSeconds(times) };
}

export interface LogicalRange {
  from: number;
  to: number;
}

/** Where a time lies in points: 0 is the oldest drawn point, n - 1 the newest; before and after
 *  them it counts on at the mean spacing. */
function logicalIndex(times: ArrayLike<number>, t: number): number {
  const n = times.length;
  const bar = barSeconds(times);
  if (t <= times[0]) return (t - times[0]) / bar;
  if (t >= times[n - 1]) return n - 1 + (t - times[n - 1]) / bar;
  let lo = 0;
  let hi = n - 1;
  while (hi - lo > 1) {
    const mid = (lo + hi) >> 1;
    if (times[mid] <= t) lo = mid;
    else hi = mid;
  }
  const gap = times[hi] - times[lo];
  return lo + (gap > 0 ? (t - times[lo]) / gap : 0);
}

/** The visible time range in points; none without points or without a range. */
export function logicalRange(
  times: ArrayLike<number>,
  min: number | null | undefined,
  max: number | null | undefined,
): LogicalRange | null {
  if (times.length === 0 || min == null || max == null) return null;
  return { from: logicalIndex(times, min), to: logicalIndex(times, max) };
}

export interface LineStyle {
  label: string;
  color: string;
  /** Drawn as a smooth curve through its points rather than straight segments. */
  curved?: boolean;
}

export function lineSeries({ label, color, curved = false }: LineStyle): uPlot.Series {
  return {
    label,
    stroke: color,
    width: LineWidth,
    paths: curved ? uPlot.paths.spline!() : uPlot.paths.linear!(),
    points: { show: false },
    spanGaps: true,
  };
}

function axis(colours: ChartColours, side: uPlot.Axis.Side, extra: uPlot.Axis): uPlot.Axis {
  return {
    side,
    stroke: colours.text,
    font: AxisFont,
    grid: { show: true, stroke: colours.grid, width: 1 },
    ticks: { show: false },
    border: { show: true, stroke: colours.grid, width: 1 },
    ...extra,
  };
}

export interface ChartOptionsInput {
  colours: ChartColours;
  width: number;
  height: number;
  lines: LineStyle[];
  /** Told after every change of the time scale's range. */
  onTimeRange: (u: uPlot) => void;
}

/** A transparent chart with a time axis below, the value axis on the right and a free-moving
 *  dashed crosshair (drawn by the style sheet in the crosshair colour). */
export function chartOptions({ colours, width, height, lines, onTimeRange }: ChartOptionsInput): uPlot.Options {
  return {
    width,
    height,
    legend: { show: false },
    // Its hover points mark each line's value under the crosshair.
    cursor: { x: true, y: true, drag: { x: true, y: false } },
    scales: {
      x: { time: true, range: (_u, min, max) => [min, max] },
      y: { auto: true, range: (_u, min, max) => marginRange(min, max) },
    },
    axes: [
      axis(colours, 2, { incrs: TimeIncrs, values: (_u, splits) => timeTicks(splits) }),
      axis(colours, 1, { size: 56 }),
    ],
    series: [{}, ...lines.map(lineSeries)],
    hooks: { setScale: [(u, key) => key === "x" && onTimeRange(u)] },
  };
}

/** The CSS custom properties that colour the crosshair lines of a chart's container. */
export function crosshairStyle(colours: ChartColours): Record<string, string> {
  return { "--chart-crosshair": colours.crosshair };
}

export type XY = [number[], number[]];

/** The index of `t` in the ascending `times`, which hold it. */
function indexOf(times: readonly number[], t: number): number {
  let lo = 0;
  let hi = times.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (times[mid] < t) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/**
 * One shared, ascending time column for several lines; a line has no value (null, spanned when
 * drawn) where only others have a point, and of equal times its first point counts. Redone for
 * every frame, so it sorts one typed array instead of building sets and maps.
 */
export function joinLines(lines: readonly XY[]): uPlot.AlignedData {
  let total = 0;
  for (const [xs] of lines) total += xs.length;
  const all = new Float64Array(total);
  let at = 0;
  for (const [xs] of lines) {
    all.set(xs, at);
    at += xs.length;
  }
  all.sort();
  const times: number[] = [];
  for (let i = 0; i < all.length; i++) if (i === 0 || all[i] !== all[i - 1]) times.push(all[i]);
  const columns = lines.map(([xs, ys]) => {
    const column: (number | null)[] = new Array(times.length).fill(null);
    for (let i = 0; i < xs.length; i++) {
      const j = indexOf(times, xs[i]);
      if (column[j] === null) column[j] = ys[i];
    }
    return column;
  });
  return [times, ...columns];
}
