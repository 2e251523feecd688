import { useState, type ChangeEvent } from "react";
import { pollInputMs } from "./series";
import "./trend.css";
import { TrendHeader } from "./TrendHeader";
import type { TrendChartProps } from "./types";
import { useTrendChart } from "./useTrendChart";

export { LiveRightOffset, ScrolledAwayEnd } from "./useTrendChart";
export type { TrendChartProps, TrendChartSeries } from "./types";

export const CovNotice = "COV subscriptions are under development — using Poll for now.";

function CovNoticeBar({ onDismiss }: { onDismiss: () => void }) {
  return (
    <div className="trend-notice" role="status">
      <span>{CovNotice}</span>
      <button type="button" className="trend-notice-dismiss" onClick={onDismiss}>
        Dismiss
      </button>
    </div>
  );
}

export function TrendChart(props: TrendChartProps) {
  const { series, windowSec, onPollMsChange, theme } = props;
  const { area, crosshair, scrolledAway, reset } = useTrendChart(series, windowSec, theme);
  const [notice, setNotice] = useState(false);
  // The field keeps the typed text while it has the focus; every change already sets the interval.
  const [pollDraft, setPollDraft] = useState<string | null>(null);
  const onPollInput = (e: ChangeEvent<HTMLInputElement>) => {
    setPollDraft(e.target.value);
    onPollMsChange?.(pollInputMs(e.target.value));
  };
  const draft = { text: pollDraft, onInput: onPollInput, onBlur: () => setPollDraft(null) };

  return (
    <div className="trend-chart">
      {notice && <CovNoticeBar onDismiss={() => setNotice(false)} />}
      {series.length > 0 && (
        <TrendHeader
          {...props}
          draft={draft}
          scrolledAway={scrolledAway}
          onReset={reset}
          onCov={() => setNotice(true)}
        />
      )}
      <div
        ref={area}
        className="trend-chart-area"
        role="img"
        aria-label="Trend chart showing live data"
        style={crosshair}
      />
    </div>
  );
}
