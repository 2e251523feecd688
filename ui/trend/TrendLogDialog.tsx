import { useState } from "react";
import type { LogRecord } from "../bridge/types";
import { DialogFrame } from "../widgets/DialogFrame";
import "./trend.css";
import { TrendLogChart } from "./TrendLogChart";
import { TrendLogTable } from "./TrendLogTable";
import { hasNumericValue } from "./trendLog";
import { useTrendLog, type TrendLog } from "./useTrendLog";

export { TrendLogLineColor, TrendLogRightOffset } from "./TrendLogChart";

export interface TrendLogDialogProps {
  objectInstance: number;
  onClose: () => void;
}

type View = "chart" | "table";

/** The Chart and Table tabs over the records, the chart only where a value is a number. */
function TrendLogRecords({ records, view, setView }: { records: LogRecord[]; view: View; setView: (v: View) => void }) {
  return (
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
        <TrendLogTable records={records} />
      ) : hasNumericValue(records) ? (
        <TrendLogChart records={records} />
      ) : (
        <div className="dialog-status">No numeric data to chart.</div>
      )}
    </>
  );
}

type ButtonsProps = Pick<TrendLog, "hasMore" | "loadingMore" | "records" | "loadMore" | "exportCsv">;

type BodyProps = ButtonsProps & Pick<TrendLog, "loading" | "error"> & { view: View; setView: (v: View) => void };

function TrendLogButtons({ hasMore, loadingMore, records, loadMore, exportCsv }: ButtonsProps) {
  return (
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
  );
}

function TrendLogBody({ view, setView, ...log }: BodyProps) {
  if (log.loading && !log.loadingMore) return <div className="dialog-status">Loading trend log...</div>;
  if (log.error !== null) return <div className="dialog-status error">{log.error}</div>;
  return (
    <>
      {log.records.length === 0 ? (
        <div className="dialog-status">No records found.</div>
      ) : (
        <TrendLogRecords records={log.records} view={view} setView={setView} />
      )}
      <TrendLogButtons {...log} />
    </>
  );
}

export function TrendLogDialog({ objectInstance, onClose }: TrendLogDialogProps) {
  const log = useTrendLog(objectInstance);
  const [view, setView] = useState<View>("chart");
  const shownTotal = log.total ?? log.records.length;
  const title = (
    <>
      Trend Log #{objectInstance}
      {shownTotal > 0 && <span className="trend-dialog-total"> ({shownTotal} records)</span>}
    </>
  );
  return (
    <DialogFrame
      label={`Trend Log #${objectInstance}`}
      title={title}
      className="trend-log-card"
      titleClassName="trend-dialog-title"
      layer={9999}
      close="cross"
      onClose={onClose}
      testId="dialog-overlay"
    >
      <TrendLogBody {...log} view={view} setView={setView} />
    </DialogFrame>
  );
}
