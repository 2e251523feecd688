import { describe, expect, it } from "vitest";
import { alarmRowKey, eventRowCaption, eventStateNumber, isNormalState, rowEvents } from "./alarms";

describe("eventStateNumber", () => {
  it.each([
    ["normal", 0],
    ["fault", 1],
    ["offnormal", 2],
    ["highLimit", 3],
    ["lowLimit", 4],
    ["lifeSafetyAlarm", 5],
    ["Normal", 0],
    ["HIGHLIMIT", 3],
    ["unknown(7)", 7],
    ["unknown(300)", 300],
    ["unknown(x)", 0],
    ["", 0],
  ])("%j -> %i", (name, n) => expect(eventStateNumber(name)).toBe(n));
});

describe("row keys and state colour", () => {
  it.each([
    ["normal", true],
    ["Normal", true],
    ["offnormal", false],
    ["highLimit", false],
  ])("%j is normal: %s", (state, normal) => expect(isNormalState(state)).toBe(normal));

  it("keys a row by type and instance, captioned with a number sign", () => {
    const key = alarmRowKey({ object_type: "analogInput", object_instance: 3 });
    expect(key).toBe("analogInput-3");
    expect(eventRowCaption(key)).toBe("analogInput #3");
  });

  it("shows the events of the row's object only", () => {
    const entry = (object_type: string, object_instance: number, event_state: string) => ({
      object_identifier: `${object_type}:${object_instance}`,
      object_type,
      object_instance,
      event_state,
      acknowledged_transitions: "",
      event_enable: "",
      event_time_stamps: [],
    });
    const answer = {
      entries: [
        entry("analogInput", 3, "highLimit"),
        entry("analogInput", 30, "fault"),
        entry("binaryInput", 3, "offnormal"),
      ],
      more_events: false,
    };
    expect(rowEvents(answer, "analogInput-3").map((e) => e.event_state)).toEqual(["highLimit"]);
    expect(rowEvents(answer, "analogValue-1")).toEqual([]);
  });
});
