import { RefreshCw } from "lucide-react";
import "./alarms.css";
import type { AlarmPanelState } from "./alarmPanelState";
import { AlarmTable, type AlarmTableProps } from "./AlarmTable";
import { EventPanel } from "./EventPanel";
import { useAlarmPanel } from "./useAlarmPanel";

export interface AlarmPanelProps {
  connected: boolean;
}

function AlarmList({ loading, ...table }: AlarmTableProps & Pick<AlarmPanelState, "loading">) {
  if (table.alarms.length > 0) return <AlarmTable {...table} />;
  if (!loading) return <div className="alarm-empty">No alarm data</div>;
  return (
    <div className="alarm-note">
      <span className="alarm-spinner" aria-hidden="true" />
      Loading alarms...
    </div>
  );
}

export function AlarmPanel({ connected }: AlarmPanelProps) {
  const panel = useAlarmPanel();
  const { loading, error, eventRow, eventAnswer, eventLoading, refresh, closeEvents } = panel;
  return (
    <div className="alarm-panel">
      <div className="alarm-head">
        <h2 className="alarm-title">Alarm Summary</h2>
        <button type="button" className="alarm-refresh" disabled={loading || !connected} onClick={() => void refresh()}>
          <RefreshCw size={11} className={loading ? "alarm-turning" : undefined} aria-hidden="true" />
          Refresh
        </button>
      </div>
      {error !== null && (
        <div className="alarm-error" role="alert">
          {error}
        </div>
      )}
      <div className="alarm-list">
        <AlarmList {...panel} />
      </div>
      {eventRow !== null && (
        <EventPanel rowKey={eventRow} answer={eventAnswer} loading={eventLoading} onClose={closeEvents} />
      )}
    </div>
  );
}
