// Above the live chart: a chip per series with its source and remove buttons, the poll interval,
// the Reset button while the view is away from the live end, and the time windows.
import { X } from "lucide-react";
import type { ChangeEvent } from "react";
import { DefaultPollMs, PollFloorMs, seriesColor, TrendWindows } from "./series";
import type { TrendChartProps, TrendChartSeries } from "./types";

type LegendProps = Pick<TrendChartProps, "onRemove" | "onSourceChange"> & {
  series: TrendChartSeries[];
  onCov: () => void;
};

function TrendLegend({ series, onRemove, onSourceChange, onCov }: LegendProps) {
  return (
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
              <button type="button" className="trend-source cov" title="COV — under development" onClick={onCov}>
                COV
              </button>
            </>
          )}
          <button
            type="button"
            className="trend-chip-remove"
            aria-label={`Remove ${s.name} from trend`}
            onClick={() => onRemove(s.id)}
          >
            <X size={10} aria-hidden="true" />
          </button>
        </div>
      ))}
    </div>
  );
}

/** The poll field's text while it is being typed, or null to show the interval in force. */
export interface PollDraft {
  text: string | null;
  onInput: (e: ChangeEvent<HTMLInputElement>) => void;
  onBlur: () => void;
}

type ControlsProps = Pick<TrendChartProps, "windowSec" | "onWindowChange" | "pollMs" | "onPollMsChange"> & {
  draft: PollDraft;
  scrolledAway: boolean;
  onReset: () => void;
};

function TrendControls({
  windowSec,
  onWindowChange,
  pollMs,
  onPollMsChange,
  draft,
  scrolledAway,
  onReset,
}: ControlsProps) {
  return (
    <div className="trend-controls">
      {onPollMsChange && (
        <label className="trend-poll">
          Poll
          <input
            type="number"
            className="trend-poll-input"
            min={PollFloorMs}
            step={100}
            value={draft.text ?? pollMs ?? DefaultPollMs}
            onChange={draft.onInput}
            onBlur={draft.onBlur}
          />
          ms
        </label>
      )}
      {scrolledAway && (
        <button
          type="button"
          className="trend-reset"
          aria-label="Reset chart view to follow live data"
          onClick={onReset}
        >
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
  );
}

export function TrendHeader(props: LegendProps & ControlsProps) {
  return (
    <div className="trend-header">
      <TrendLegend {...props} />
      <TrendControls {...props} />
    </div>
  );
}
