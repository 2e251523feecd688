import { isNormalState } from "./alarms";

/** Normal states draw in the normal colour, every other state as an alarm. */
export const stateClass = (state: string) => (isNormalState(state) ? "normal" : "alarm");

export function AlarmBadge({ state }: { state: string }) {
  return <span className={`alarm-badge ${stateClass(state)}`}>{state}</span>;
}
