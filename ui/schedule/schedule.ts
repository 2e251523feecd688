import type { DaySchedule } from "../bridge/types";

export const WeekDayOrder = ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"] as const;

/** The days in week order; a name outside the week sorts first. The sort is stable. */
export function sortDays(days: readonly DaySchedule[]): DaySchedule[] {
  const rank = (d: DaySchedule) => (WeekDayOrder as readonly string[]).indexOf(d.day_name);
  return [...days].sort((a, b) => rank(a) - rank(b));
}
