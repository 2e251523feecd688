// Local time of day as the log shows it: 18:55:03 and 18:55:03.042.

const timeOfDay = new Intl.DateTimeFormat("en-US", {
  hour: "2-digit",
  minute: "2-digit",
  second: "2-digit",
  // The 24-hour clock; h23 (not hour12:false) so that midnight reads 00, never 24.
  hourCycle: "h23",
});

export function formatLogTime(timestamp: number): string {
  return timeOfDay.format(new Date(timestamp));
}

export function formatLogTimeMs(timestamp: number): string {
  const ms = new Date(timestamp).getMilliseconds();
  return `${formatLogTime(timestamp)}.${String(ms).padStart(3, "0")}`;
}
