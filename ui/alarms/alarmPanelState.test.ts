import { describe, expect, it } from "vitest";
import type { EventInformationResponse } from "../bridge/types";
import { alarmPanelReducer, initialAlarmPanel, type AlarmPanelAction, type AlarmPanelState } from "./alarmPanelState";

const answer: EventInformationResponse = { entries: [], more_events: false };
const run = (...actions: AlarmPanelAction[]) => actions.reduce(alarmPanelReducer, initialAlarmPanel);

describe("alarmPanelReducer", () => {
  it.each<[string, AlarmPanelAction[], Partial<AlarmPanelState>]>([
    [
      "an event answer after the panel closed leaves it closed and frees the Events buttons",
      [{ type: "eventsRequested", key: "analogInput-3" }, { type: "eventsClosed" }, { type: "eventsAnswered", answer }],
      { eventRow: null, eventLoading: false },
    ],
    [
      "a failed request for another row shows that row without the earlier row's answer",
      [
        { type: "eventsRequested", key: "analogInput-3" },
        { type: "eventsAnswered", answer },
        { type: "eventsRequested", key: "analogInput-4" },
        { type: "eventsFailed", error: "Not connected" },
      ],
      { eventRow: "analogInput-4", eventAnswer: null, eventLoading: false, error: "Not connected" },
    ],
  ])("%s", (_name, actions, expected) => expect(run(...actions)).toMatchObject(expected));
});
