import { describe, expect, it } from "vitest";
import { formatLogTime, formatLogTimeMs } from "./time";

// Local times: the formats follow the machine's time zone, as the log does.
const at = (h: number, m: number, s: number, ms: number) => new Date(2026, 5, 1, h, m, s, ms).getTime();

describe("log time formats", () => {
  it.each([
    [at(18, 55, 3, 42), "18:55:03", "18:55:03.042"],
    [at(0, 0, 0, 0), "00:00:00", "00:00:00.000"],
    [at(0, 5, 9, 7), "00:05:09", "00:05:09.007"],
    [at(12, 0, 0, 500), "12:00:00", "12:00:00.500"],
    [at(23, 59, 59, 999), "23:59:59", "23:59:59.999"],
    [at(9, 1, 2, 30), "09:01:02", "09:01:02.030"],
  ])("%i -> %s / %s", (ts, plain, withMs) => {
    expect(formatLogTime(ts)).toBe(plain);
    expect(formatLogTimeMs(ts)).toBe(withMs);
  });
});
