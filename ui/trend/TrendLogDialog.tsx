import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import uPlot from "./uplot";
import { errorText } from "../bridge";
import { useAnswerGuard } from "../bridge/answerGuard";
import { useNative } from "../bridge/native";
import type { LogRecord } from "../bridge/types";
import { chartColours, chartOptions, crosshairStyle, fitRange } from "./chart";
import { DialogFrame } from "./DialogFrame";
import {
  hasNumericValue,
  nextTrendLogPage,
  TrendLogCsvMime,
  TrendLogPageSize,
  trendLogCsv,
  trendLogFileName,
  trendLogHasMore,
  trendLogPoints,
} from "./trendLog";

export interface TrendLogDialogProps {
  objectInstance: number;
  onClose: () => void;
}

export const TrendLogLineColor = "#3b82f6";
export const TrendLogRightOffset = 5;

type View = "chart" | "table";

function TrendLogChart({ records }: { records: LogRecord[] }) {
  const area = useRef<HTMLDivElement>(null);
  const [crosshair, setCrosshair] = useState<Record<string, string>>({});

  // Made afresh for every record list, and removed with the view.
  useLayoutEffect(() => {
    const el = area.current!;
    const colours = chartColours();
    setCrosshair(crosshairStyle(colours));
    const points = trendLogPoints(records);
    const data: uPlot.AlignedData = [points.map((p) => p[0]), points.map((p) => p[1])];
    const u = new uPlot(
      chartOptions({
        colours,
        width: el.clientWidth,
        height: el.clientHeight,
        lines: [{ label: "Value", color: TrendLogLineColor }],
        onTimeRange: () => undefined,
      }),
      data,
      el,
    );
    const range = fitRange(data[0], TrendLogRightOffset);
    if (range) u.setScale("x", range);
    const resize = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(() => u.setSize({ width: el.clientWidth, height: el.clientHeight }));
    resize?.observe(el);
    return () => {
      resize?.disconnect();
      u.destroy();
    };
  }, [records]);

  return <div ref={area} className="trend-log-chart" role="img" aria-label="Trend log chart" style={crosshair} />;
}

function RecordTable({ records }: { records: LogRecord[] }) {
  return (
    <div className="trend-log-table-wrap">
      <table className="trend-log-table">
        <thead>
          <tr>
            <th>Timestamp</th>
            <th>Value</th>
            <th>Status Flags</th>
          </tr>
        </thead>
        <tbody>
          {records.map((r, i) => (
            <tr key={i}>
              <td className="trend-log-mono trend-log-time">{r.timestamp}</td>
              <td className="trend-log-mono">{r.value}</td>
              <td className={r.status_flags ? "trend-log-flags" : "trend-log-flags none"}>{r.status_flags || "—"}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

export function TrendLogDialog({ objectInstance, onClose }: TrendLogDialogProps) {
  const { commands, saveFile } = useNative();
  const [total, setTotal] = useState<number | null>(null);
  const [records, setRecords] = useState<LogRecord[]>([]);
  const [loading, setLoading] = useState(true);
  const [loadingMore, setLoadingMore] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [hasMore, setHasMore] = useState(true);
  const [view, setView] = useState<View>("chart");
  const answers = useAnswerGuard();

  // The record total first, then the newest page; each further page ends before the oldest shown.
  useEffect(() => {
    const stillCurrent = answers.next();
    setTotal(null);
    setRecords([]);
    setHasMore(true);
    setLoading(true);
    setError(null);
    setLoadingMore(false);
    (async () => {
      // The total's failure is silent: without it the dialog asks for the first page as a device
      // without a total is asked, and offers no further page.
      let count: number | null = null;
      try {
        count = await commands.readTrendLogCount(objectInstance);
      } catch {
        count = null;
      }
      if (!stillCurrent()) return;
      setTotal(count);
      try {
        const page = count === null ? { startIndex: 0, count: -TrendLogPageSize } : nextTrendLogPage(count, 0);
        const got = page ? (await commands.readTrendLog(objectInstance, page.startIndex, page.count)).records : [];
        if (!stillCurrent()) return;
        setRecords(got);
        setHasMore(count !== null && got.length > 0 && trendLogHasMore(count, got.length));
      } catch (e) {
        if (stillCurrent()) setError(errorText(e));
      }
      if (stillCurrent()) setLoading(false);
    })();
  }, [objectInstance, commands, answers]);

  const loadMore = useCallback(async () => {
    const page = total === null ? null : nextTrendLogPage(total, records.length);
    if (!page || total === null) return;
    const stillCurrent = answers.current();
    setLoadingMore(true);
    setError(null);
    try {
      const got = (await commands.readTrendLog(objectInstance, page.startIndex, page.count)).records;
      if (!stillCurrent()) return;
      const shown = [...got, ...records];
      setRecords(shown);
      // A page without records ends the paging, whatever the total said.
      setHasMore(got.length > 0 && trendLogHasMore(total, shown.length));
    } catch (e) {
      if (stillCurrent()) setError(errorText(e));
    }
    if (stillCurrent()) setLoadingMore(false);
  }, [total, records, objectInstance, commands, answers]);

  const exportCsv = () => {
    if (records.length === 0) return;
    saveFile(trendLogFileName(objectInstance), TrendLogCsvMime, trendLogCsv(records)).catch(() => undefined);
  };

  const shownTotal = total ?? records.length;
  const title = (
    <>
      Trend Log #{objectInstance}
      {shownTotal > 0 && <span className="trend-dialog-total"> ({shownTotal} records)</span>}
    </>
  );

  let body;
  if (loading && !loadingMore) body = <div className="trend-dialog-status">Loading trend log...</div>;
  else if (error !== null) body = <div className="trend-dialog-status error">{error}</div>;
  else {
    body = (
      <>
        {records.length === 0 ? (
          <div className="trend-dialog-status">No records found.</div>
        ) : (
          <>
            <div className="trend-log-tabs" role="tablist">
              {(["chart", "table"] as const).map((v) => (
                <button
                  key={v}
                  type="button"
                  role="tab"
                  aria-selected={view === v}
                  className={view === v ? "trend-log-tab active" : "trend-log-tab"}
                  onClick={() => setView(v)}
                >
                  {v === "chart" ? "Chart" : "Table"}
                </button>
              ))}
            </div>
            {view === "table" ? (
              <RecordTable records={records} />
            ) : hasNumericValue(records) ? (
              <TrendLogChart records={records} />
            ) : (
              <div className="trend-dialog-status">No numeric data to chart.</div>
            )}
          </>
        )}
        <div className="trend-log-buttons">
          <button
            type="button"
            className={hasMore && !loadingMore ? "trend-log-button primary" : "trend-log-button"}
            disabled={loadingMore || !hasMore}
            onClick={() => void loadMore()}
          >
            {loadingMore ? "Loading..." : hasMore ? "Load More" : "All Loaded"}
          </button>
          <button type="button" className="trend-log-button" disabled={records.length === 0} onClick={exportCsv}>
            Export CSV
          </button>
        </div>
      </>
    );
  }

  return (
    <DialogFrame label={`Trend Log #${objectInstance}`} title={title} maxWidth={720} onClose={onClose}>
      {body}
    </DialogFrame>
  );
}
