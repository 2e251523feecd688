// The alarm panel's requests: the summary, an acknowledgment and a row's event information.
import { useReducer } from "react";
import { errorText } from "../bridge";
import { useAnswerGuard } from "../bridge/answerGuard";
import { useNative } from "../bridge/native";
import type { AlarmSummaryEntry } from "../bridge/types";
import { alarmPanelReducer, initialAlarmPanel, type AlarmPanelState } from "./alarmPanelState";
import { alarmRowKey, eventStateNumber } from "./alarms";

export interface AlarmPanelActions {
  refresh(): Promise<void>;
  /** Opens the row's acknowledgment form with an empty text, or closes it on that row. */
  toggleAck(key: string): void;
  setAckText(text: string): void;
  acknowledge(a: AlarmSummaryEntry): Promise<void>;
  cancelAck(): void;
  closeEvents(): void;
  /** Shows the row's event information, or closes it when it is the row shown. */
  showEvents(a: AlarmSummaryEntry): Promise<void>;
}

export function useAlarmPanel(): AlarmPanelState & AlarmPanelActions {
  const { commands } = useNative();
  const [state, dispatch] = useReducer(alarmPanelReducer, initialAlarmPanel);
  // Requests still running when the panel goes are not cancelled; their answers are dropped.
  const answers = useAnswerGuard();

  const refresh = async () => {
    const stillShown = answers.current();
    dispatch({ type: "summaryRequested" });
    try {
      const alarms = await commands.getAlarmSummary();
      if (stillShown()) dispatch({ type: "summaryAnswered", alarms });
    } catch (e) {
      if (stillShown()) dispatch({ type: "summaryFailed", error: errorText(e) });
    }
  };

  const acknowledge = async (a: AlarmSummaryEntry) => {
    const text = state.ackText.trim();
    if (text === "") return;
    const stillShown = answers.current();
    dispatch({ type: "ackRequested" });
    try {
      await commands.acknowledgeAlarm(a.object_type, a.object_instance, eventStateNumber(a.alarm_state), text);
    } catch (e) {
      if (stillShown()) dispatch({ type: "ackFailed", error: errorText(e) });
      return;
    }
    if (!stillShown()) return;
    dispatch({ type: "acknowledged" });
    await refresh();
  };

  const closeEvents = () => dispatch({ type: "eventsClosed" });

  const showEvents = async (a: AlarmSummaryEntry) => {
    const key = alarmRowKey(a);
    if (state.eventRow === key) {
      closeEvents();
      return;
    }
    const stillShown = answers.current();
    dispatch({ type: "eventsRequested", key });
    try {
      const answer = await commands.getEventInformation(a.object_type, a.object_instance);
      if (stillShown()) dispatch({ type: "eventsAnswered", answer });
    } catch (e) {
      if (stillShown()) dispatch({ type: "eventsFailed", error: errorText(e) });
    }
  };

  return {
    ...state,
    refresh,
    toggleAck: (key) => dispatch({ type: "ackToggled", key }),
    setAckText: (text) => dispatch({ type: "ackTyped", text }),
    acknowledge,
    cancelAck: () => dispatch({ type: "ackClosed" }),
    closeEvents,
    showEvents,
  };
}
