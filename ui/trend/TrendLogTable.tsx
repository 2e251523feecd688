// A trend log's records as a table: time, value and status flags.
import type { LogRecord } from "../bridge/types";

export function TrendLogTable({ records }: { records: LogRecord[] }) {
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
