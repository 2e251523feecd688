import { X } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState, type ChangeEvent } from "react";
import uPlot from "./uplot";
import { chartColours, chartOptions, crosshairStyle, fitRange, joinLines, lineSeries, logicalRange, type LineStyle } from "./chart";
import { DefaultPollMs, drawnPoints, pollInputMs, PollFloorMs, seriesColor, TrendWindows, type TrendPoint } from "./series";
import "./trend.css";
import type { TrendSource } from "./TrendStore";

export interface TrendChartSeries {
  id: string;
  name: string;
  color: string;
  source: TrendSource;
  points: TrendPoint[];
}

export interface TrendChartProps {
  series: TrendChartSeries[];
  onRemove: (id: string) => void;
  windowSec: number;
  onWindowChange: (seconds: number) => void;
  pollMs?: number;
  onPollMsChange?: (ms: number) => void;
  onSourceChange?: (id: string, source: TrendSource) => void;
  theme: "dark" | "light";
}

export const LiveRightOffset = 12;
/** The view counts as moved away from the live data once its end lies this far left, in points. */
export const ScrolledAwayEnd = -11;
export const CovNotice = "COV subscriptions are under development — using Poll for now.";

const lineStyles = (series: readonly TrendChartSeries[]): LineStyle[] =>
  series.map((s, i) => ({ label: s.name, color: s.color || seriesColor(i), curved: true }));

const sameLines = (a: readonly LineStyle[], b: readonly LineStyle[]) =>
  a.length === b.length && a.every((l, i) => l.label === b[i].label && l.color === b[i].color);

function containerSize(el: HTMLElement) {
  return { width: el.clientWidth, height: el.clientHeight };
}

export function TrendChart({ series, onRemove, windowSec, onWindowChange, pollMs, onPollMsChange, onSourceChange, theme }: TrendChartProps) {
  const area = useRef<HTMLDivElement>(null);
  const chart = useRef<uPlot | null>(null);
  const lines = useRef<LineStyle[]>([]);
  // Set before each fit the chart makes itself; the range change it causes is not the user's.
  const fitting = useRef(false);
  const frame = useRef(0);
  const [scrolledAway, setScrolledAway] = useState(false);
  const [notice, setNotice] = useState(false);
  const [crosshair, setCrosshair] = useState<Record<string, string>>({});

  // The newest inputs, drawn at the next frame however many changes arrive before it.
  const latest = useRef({ series, windowSec, scrolledAway });
  latest.current = { series, windowSec, scrolledAway };

  const fit = (u: uPlot) => {
    const range = fitRange(u.data[0], LiveRightOffset);
    if (!range) return;
    if (range.min !== u.scales.x.min || range.max !== u.scales.x.max) {
      fitting.current = true;
      u.setScale("x", range);
    }
  };

  const draw = () => {
    frame.current = 0;
    const u = chart.current;
    if (!u) return;
    const { series: list, windowSec: win, scrolledAway: away } = latest.current;
    const cutoff = Date.now() - win * 1000;
    const styles = lineStyles(list);
    u.batch(() => {
      if (!sameLines(styles, lines.current)) {
        for (let i = u.series.length - 1; i > 0; i--) u.delSeries(i);
        styles.forEach((l, i) => u.addSeries(lineSeries(l), i + 1));
        lines.current = styles;
      }
      u.setData(joinLines(list.map((s) => drawnPoints(s.points, cutoff))), false);
      if (list.length > 0 && !away) fit(u);
      else if (u.scales.x.min != null) u.setScale("x", { min: u.scales.x.min, max: u.scales.x.max! });
    });
  };

  // A new chart whenever the theme changes; colours come from the document at that moment.
  useLayoutEffect(() => {
    const el = area.current!;
    const colours = chartColours();
    setCrosshair(crosshairStyle(colours));
    const u = new uPlot(
      chartOptions({
        colours,
        ...containerSize(el),
        lines: [],
        onTimeRange: (c) => {
          if (fitting.current) {
            fitting.current = false;
            return;
          }
          const range = logicalRange(c.data[0], c.scales.x.min, c.scales.x.max);
          if (range) setScrolledAway(range.to < ScrolledAwayEnd);
        },
      }),
      [[]],
      el,
    );
    chart.current = u;
    lines.current = [];
    const resize = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(() => u.setSize(containerSize(el)));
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
      fit(u);
    }
  };

  // The field keeps the typed text while it has the focus; every change already sets the interval.
  const [pollDraft, setPollDraft] = useState<string | null>(null);
  const onPollInput = (e: ChangeEvent<HTMLInputElement>) => {
    setPollDraft(e.target.value);
    onPollMsChange?.(pollInputMs(e.target.value));
  };

  return (
    <div className="trend-chart">
      {notice && (
        <div className="trend-notice" role="status">
          <span>{CovNotice}</span>
          <button type="button" className="trend-notice-dismiss" onClick={() => setNotice(false)}>
            Dismiss
          </button>
        </div>
      )}
      {series.length > 0 && (
        <div className="trend-header">
          <div className="trend-legend">
            {series.map((s, i) => (
              <div key={s.id} className="trend-chip">
                <span className="trend-chip-swatch" style={{ background: s.color || seriesColor(i) }} />
                <span className="trend-chip-name">{s.name}</span>
                {onSourceChange && (
                  <>
                    <button
                      type="button"
                      className={s.source === "poll" ? "trend-source active" : "trend-source"}
                      title="Data source: Poll"
                      aria-pressed={s.source === "poll"}
                      onClick={() => onSourceChange(s.id, "poll")}
                    >
                      Poll
                    </button>
                    <button type="button" className="trend-source cov" title="COV — under development" onClick={() => setNotice(true)}>
                      COV
                    </button>
                  </>
                )}
                <button type="button" className="trend-chip-remove" aria-label={`Remove ${s.name} from trend`} onClick={() => onRemove(s.id)}>
                  <X size={10} aria-hidden="true" />
                </button>
              </div>
            ))}
          </div>
          <div className="trend-controls">
            {onPollMsChange && (
              <label className="trend-poll">
                Poll
                <input
                  type="number"
                  className="trend-poll-input"
                  min={PollFloorMs}
                  step={100}
                  value={pollDraft ?? pollMs ?? DefaultPollMs}
                  onChange={onPollInput}
                  onBlur={() => setPollDraft(null)}
                />
                ms
              </label>
            )}
            {scrolledAway && (
              <button type="button" className="trend-reset" aria-label="Reset chart view to follow live data" onClick={reset}>
                Reset
              </button>
            )}
            {TrendWindows.map((w) => (
              <button
                key={w.seconds}
                type="button"
                className={windowSec === w.seconds ? "trend-window active" : "trend-window"}
                aria-pressed={windowSec === w.seconds}
                onClick={() => onWindowChange(w.seconds)}
              >
                {w.caption}
              </button>
            ))}
          </div>
        </div>
      )}
      <div ref={area} className="trend-chart-area" role="img" aria-label="Trend chart showing live data" style={crosshair} />
    </div>
  );
}
