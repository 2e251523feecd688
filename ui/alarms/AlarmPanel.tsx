import { Check, ClipboardList, RefreshCw, X } from "lucide-react";
import { useState, type KeyboardEvent } from "react";
import { errorText } from "../bridge";
import { useAnswerGuard } from "../bridge/answerGuard";
import { useNative } from "../bridge/native";
import type { AlarmSummaryEntry, EventInformationResponse } from "../bridge/types";
import { objectTypeDisplayName } from "../browser/objectTypes";
import { alarmRowKey, eventRowCaption, eventStateNumber, isNormalState, rowEvents } from "./alarms";
import "./alarms.css";

export interface AlarmPanelProps {
  connected: boolean;
}

const stateClass = (state: string) => (isNormalState(state) ? "normal" : "alarm");

function EventPanel({ rowKey, answer, loading, onClose }: { rowKey: string; answer: EventInformationResponse | null; loading: boolean; onClose: () => void }) {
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
                  <span className={`alarm-badge ${stateClass(e.event_state)}`}>{e.event_state}</span>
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

export function AlarmPanel({ connected }: AlarmPanelProps) {
  const { commands } = useNative();
  const [alarms, setAlarms] = useState<AlarmSummaryEntry[]>([]);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [ackRow, setAckRow] = useState<string | null>(null);
  const [ackText, setAckText] = useState("");
  const [eventRow, setEventRow] = useState<string | null>(null);
  const [eventAnswer, setEventAnswer] = useState<EventInformationResponse | null>(null);
  const [eventLoading, setEventLoading] = useState(false);
  // Requests still running when the panel goes are not cancelled; their answers are dropped.
  const answers = useAnswerGuard();

  const refresh = async () => {
    const stillShown = answers.current();
    setLoading(true);
    setError(null);
    try {
      const list = await commands.getAlarmSummary();
      if (stillShown()) setAlarms(list);
    } catch (e) {
      if (stillShown()) setError(errorText(e));
    }
    if (stillShown()) setLoading(false);
  };

  const toggleAck = (key: string) => {
    setAckRow((row) => (row === key ? null : key));
    setAckText("");
  };

  const acknowledge = async (a: AlarmSummaryEntry) => {
    const text = ackText.trim();
    if (text === "") return;
    const stillShown = answers.current();
    setError(null);
    try {
      await commands.acknowledgeAlarm(a.object_type, a.object_instance, eventStateNumber(a.alarm_state), text);
    } catch (e) {
      if (stillShown()) setError(errorText(e));
      return;
    }
    if (!stillShown()) return;
    setAckRow(null);
    setAckText("");
    await refresh();
  };

  const closeEvents = () => {
    setEventRow(null);
    setEventAnswer(null);
  };

  const showEvents = async (a: AlarmSummaryEntry) => {
    const key = alarmRowKey(a);
    if (eventRow === key) {
      closeEvents();
      return;
    }
    const stillShown = answers.current();
    setEventRow(key);
    setEventLoading(true);
    try {
      const answer = await commands.getEventInformation(a.object_type, a.object_instance);
      if (stillShown()) setEventAnswer(answer);
    } catch (e) {
      if (stillShown()) {
        setError(errorText(e));
        setEventAnswer(null);
      }
    }
    if (stillShown()) setEventLoading(false);
  };

  const onAckKey = (a: AlarmSummaryEntry) => (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") {
      e.preventDefault();
      void acknowledge(a);
    } else if (e.key === "Escape") {
      setAckRow(null);
    }
  };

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
        {alarms.length === 0 ? (
          loading ? (
            <div className="alarm-note">
              <span className="alarm-spinner" aria-hidden="true" />
              Loading alarms...
            </div>
          ) : (
            <div className="alarm-empty">No alarm data</div>
          )
        ) : (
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
              {alarms.map((a) => {
                const key = alarmRowKey(a);
                const acking = ackRow === key;
                return (
                  <tr key={key} className={`alarm-row ${stateClass(a.alarm_state)}`} data-key={key}>
                    <td className="alarm-object">{objectTypeDisplayName(a.object_type)}</td>
                    <td className="alarm-mono">{a.object_instance}</td>
                    <td>
                      <span className={`alarm-badge ${stateClass(a.alarm_state)}`}>{a.alarm_state}</span>
                    </td>
                    <td className="alarm-mono alarm-muted alarm-acked">{a.acked_transitions}</td>
                    <td>
                      <div className="alarm-actions">
                        <button type="button" className="alarm-events-button" disabled={eventLoading} onClick={() => void showEvents(a)}>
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
                      {acking && (
                        <div className="alarm-ack-form">
                          <input
                            type="text"
                            className="alarm-ack-input"
                            placeholder="Ack text..."
                            aria-label="Acknowledgment text"
                            autoFocus
                            value={ackText}
                            onChange={(e) => setAckText(e.target.value)}
                            onKeyDown={onAckKey(a)}
                          />
                          <button type="button" className="alarm-ack-send" disabled={ackText.trim() === ""} onClick={() => void acknowledge(a)}>
                            Send
                          </button>
                        </div>
                      )}
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
      </div>
      {eventRow !== null && <EventPanel rowKey={eventRow} answer={eventAnswer} loading={eventLoading} onClose={closeEvents} />}
    </div>
  );
}
