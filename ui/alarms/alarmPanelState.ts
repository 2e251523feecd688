// The alarm panel's state and what each step of a summary, an acknowledgment or an event request
// does to it.
import type { AlarmSummaryEntry, EventInformationResponse } from "../bridge/types";

export interface AlarmPanelState {
  alarms: AlarmSummaryEntry[];
  /** A summary request runs. */
  loading: boolean;
  error: string | null;
  /** The key of the row whose acknowledgment form is open. */
  ackRow: string | null;
  ackText: string;
  /** The key of the row whose event information is shown. */
  eventRow: string | null;
  eventAnswer: EventInformationResponse | null;
  eventLoading: boolean;
}

export const initialAlarmPanel: AlarmPanelState = {
  alarms: [],
  loading: false,
  error: null,
  ackRow: null,
  ackText: "",
  eventRow: null,
  eventAnswer: null,
  eventLoading: false,
};

export type AlarmPanelAction =
  | { type: "summaryRequested" }
  | { type: "summaryAnswered"; alarms: AlarmSummaryEntry[] }
  | { type: "summaryFailed"; error: string }
  | { type: "ackToggled"; key: string }
  | { type: "ackTyped"; text: string }
  | { type: "ackClosed" }
  | { type: "ackRequested" }
  | { type: "acknowledged" }
  | { type: "ackFailed"; error: string }
  | { type: "eventsRequested"; key: string }
  | { type: "eventsAnswered"; answer: EventInformationResponse }
  | { type: "eventsFailed"; error: string }
  | { type: "eventsClosed" };

export function alarmPanelReducer(s: AlarmPanelState, action: AlarmPanelAction): AlarmPanelState {
  switch (action.type) {
    case "summaryRequested":
      return { ...s, loading: true, error: null };
    case "summaryAnswered":
      return { ...s, alarms: action.alarms, loading: false };
    case "summaryFailed":
      // The list keeps what it showed.
      return { ...s, error: action.error, loading: false };
    case "ackToggled":
      return { ...s, ackRow: s.ackRow === action.key ? null : action.key, ackText: "" };
    case "ackTyped":
      return { ...s, ackText: action.text };
    case "ackClosed":
      return { ...s, ackRow: null };
    case "ackRequested":
      return { ...s, error: null };
    case "acknowledged":
      return { ...s, ackRow: null, ackText: "" };
    case "ackFailed":
      // The form stays open with its text.
      return { ...s, error: action.error };
    case "eventsRequested":
      return { ...s, eventRow: action.key, eventLoading: true };
    case "eventsAnswered":
      // An answer that comes after the panel was closed leaves it closed.
      return { ...s, eventAnswer: action.answer, eventLoading: false };
    case "eventsFailed":
      return { ...s, error: action.error, eventAnswer: null, eventLoading: false };
    case "eventsClosed":
      return { ...s, eventRow: null, eventAnswer: null };
  }
}
