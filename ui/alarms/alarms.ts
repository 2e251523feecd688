// The alarm panel's rules: row keys, the state colour, and the state an acknowledgment names.
import type { AlarmSummaryEntry, EventInfoEntry, EventInformationResponse } from "../bridge/types";

/** A row's key: object type and instance joined by a hyphen (analogInput-3). */
export function alarmRowKey(e: Pick<AlarmSummaryEntry, "object_type" | "object_instance">): string {
  return `${e.object_type}-${e.object_instance}`;
}

/** The event panel's caption of a row key: analogInput-3 reads analogInput #3. */
export function eventRowCaption(key: string): string {
  return key.replace("-", " #");
}

export function isNormalState(state: string): boolean {
  return state.toLowerCase() === "normal";
}

/** The event states by the names the native side gives them. */
export const EventStateNumbers: Readonly<Record<string, number>> = {
  normal: 0,
  fault: 1,
  offnormal: 2,
  highLimit: 3,
  lowLimit: 4,
  lifeSafetyAlarm: 5,
};

/**
 * The event state an acknowledgment sends for a row: the number of its own alarm state, since a
 * device refuses to acknowledge a state the object is not in. "unknown(7)" gives 7; a name
 * nobody knows gives normal.
 */
export function eventStateNumber(name: string): number {
  const unknown = /^unknown\((\d+)\)$/.exec(name);
  if (unknown) return Number(unknown[1]);
  const known = Object.keys(EventStateNumbers).find((k) => k.toLowerCase() === name.toLowerCase());
  return known === undefined ? 0 : EventStateNumbers[known];
}

/** The event summaries of the row with this key; the device answers for all of its objects. */
export function rowEvents(answer: EventInformationResponse, rowKey: string): EventInfoEntry[] {
  return answer.entries.filter((e) => alarmRowKey(e) === rowKey);
}
