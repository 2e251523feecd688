// The alarm panel's state: the last summary, the row being acknowledged and the row whose
// events are shown.
import { useState } from "react";
import { errorText } from "../bridge";
import { useAnswerGuard } from "../bridge/answerGuard";
import { useNative } from "../bridge/native";
import type { AlarmSummaryEntry, EventInformationResponse } from "../bridge/types";
import { alarmRowKey, eventStateNumber } from "./alarms";

export type AlarmPanelState = ReturnType<typeof useAlarmPanel>;

export function useAlarmPanel() {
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

  const cancelAck = () => setAckRow(null);

  return {
    alarms,
    loading,
    error,
    ackRow,
    ackText,
    setAckText,
    eventRow,
    eventAnswer,
    eventLoading,
    refresh,
    toggleAck,
    acknowledge,
    cancelAck,
    closeEvents,
    showEvents,
  };
}
