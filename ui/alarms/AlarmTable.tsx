// The alarm summary as a table, one row per object, with its Events and Ack actions.
import { Check, ClipboardList, RefreshCw, X } from "lucide-react";
import type { KeyboardEvent } from "react";
import type { AlarmSummaryEntry } from "../bridge/types";
import { objectTypeDisplayName } from "../browser/objectTypes";
import { AlarmBadge, stateClass } from "./AlarmBadge";
import { alarmRowKey } from "./alarms";
import type { AlarmPanelState } from "./alarmPanelState";
import type { AlarmPanelActions } from "./useAlarmPanel";

type AckFormProps = Pick<AlarmPanelState, "ackText"> &
  Pick<AlarmPanelActions, "setAckText" | "acknowledge" | "cancelAck">;

type RowProps = AckFormProps &
  Pick<AlarmPanelState, "ackRow" | "eventRow" | "eventLoading"> &
  Pick<AlarmPanelActions, "showEvents" | "toggleAck">;

export type AlarmTableProps = RowProps & Pick<AlarmPanelState, "alarms">;

function AckForm({ a, ackText, setAckText, acknowledge, cancelAck }: AckFormProps & { a: AlarmSummaryEntry }) {
  const onKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") {
      e.preventDefault();
      void acknowledge(a);
    } else if (e.key === "Escape") {
      cancelAck();
    }
  };
  return (
    <div className="alarm-ack-form">
      <input
        type="text"
        className="alarm-ack-input"
        placeholder="Ack text..."
        aria-label="Acknowledgment text"
        autoFocus
        value={ackText}
        onChange={(e) => setAckText(e.target.value)}
        onKeyDown={onKey}
      />
      <button
        type="button"
        className="alarm-ack-send"
        disabled={ackText.trim() === ""}
        onClick={() => void acknowledge(a)}
      >
        Send
      </button>
    </div>
  );
}

function AlarmRow(props: RowProps & { a: AlarmSummaryEntry }) {
  const { a, ackRow, eventRow, eventLoading, showEvents, toggleAck } = props;
  const key = alarmRowKey(a);
  const acking = ackRow === key;
  return (
    <tr className={`alarm-row ${stateClass(a.alarm_state)}`} data-key={key}>
      <td className="alarm-object">{objectTypeDisplayName(a.object_type)}</td>
      <td className="alarm-mono">{a.object_instance}</td>
      <td>
        <AlarmBadge state={a.alarm_state} />
      </td>
      <td className="alarm-mono alarm-muted alarm-acked">{a.acked_transitions}</td>
      <td>
        <div className="alarm-actions">
          <button
            type="button"
            className="alarm-events-button"
            disabled={eventLoading}
            onClick={() => void showEvents(a)}
          >
            {eventLoading && eventRow === key ? (
              <RefreshCw size={10} className="alarm-turning" aria-hidden="true" />
            ) : (
              <ClipboardList size={10} aria-hidden="true" />
            )}
            Events
          </button>
          <button type="button" className="alarm-ack-button" onClick={() => toggleAck(key)}>
            {acking ? <X size={10} aria-hidden="true" /> : <Check size={10} aria-hidden="true" />}
            {acking ? "Cancel" : "Ack"}
          </button>
        </div>
        {acking && <AckForm {...props} />}
      </td>
    </tr>
  );
}

export function AlarmTable({ alarms, ...rows }: AlarmTableProps) {
  return (
    <table className="alarm-table">
      <thead>
        <tr>
          <th style={{ width: "28%" }}>Object</th>
          <th style={{ width: "10%" }}>Instance</th>
          <th style={{ width: "22%" }}>Alarm State</th>
          <th style={{ width: "14%" }}>Acked Transitions</th>
          <th style={{ width: "26%" }}>Actions</th>
        </tr>
      </thead>
      <tbody>
        {alarms.map((a) => (
          <AlarmRow key={alarmRowKey(a)} a={a} {...rows} />
        ))}
      </tbody>
    </table>
  );
}
