// The events the device reports for one alarm row, under the alarm table.
import { X } from "lucide-react";
import type { EventInformationResponse } from "../bridge/types";
import { eventRowCaption, rowEvents } from "./alarms";
import { AlarmBadge } from "./AlarmBadge";

export function EventPanel({
  rowKey,
  answer,
  loading,
  onClose,
}: {
  rowKey: string;
  answer: EventInformationResponse | null;
  loading: boolean;
  onClose: () => void;
}) {
  const events = answer ? rowEvents(answer, rowKey) : [];
  return (
    <div className="alarm-events">
      <div className="alarm-events-head">
        <span className="alarm-events-title">Event Information</span>
        <span className="alarm-events-row">{eventRowCaption(rowKey)}</span>
        <button type="button" className="alarm-events-close" aria-label="Close event information" onClick={onClose}>
          <X size={12} aria-hidden="true" />
        </button>
      </div>
      {loading ? (
        <div className="alarm-note">
          <span className="alarm-spinner" aria-hidden="true" />
          Loading events...
        </div>
      ) : answer === null ? null : events.length === 0 ? (
        <div className="alarm-empty">No events</div>
      ) : (
        <table className="alarm-table">
          <thead>
            <tr>
              <th style={{ width: "30%" }}>Event State</th>
              <th style={{ width: "35%" }}>Acked Transitions</th>
              <th style={{ width: "35%" }}>Event Enable</th>
            </tr>
          </thead>
          <tbody>
            {events.map((e, i) => (
              <tr key={i}>
                <td>
                  <AlarmBadge state={e.event_state} />
                </td>
                <td className="alarm-mono alarm-muted">{e.acknowledged_transitions}</td>
                <td className="alarm-mono alarm-muted">{e.event_enable}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {answer?.more_events && <div className="alarm-more">The device holds more events than it sent.</div>}
    </div>
  );
}
