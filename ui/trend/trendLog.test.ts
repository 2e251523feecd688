import { describe, expect, it } from "vitest";
import type { LogRecord } from "../bridge/types";
import {
  hasNumericValue,
  nextTrendLogPage,
  TrendLogPageSize,
  trendLogCsv,
  trendLogFileName,
  trendLogHasMore,
  trendLogPoints,
} from "./trendLog";

/** Every page the dialog reads for a total, with the records each brings, as a device answers. */
function readAll(total: number) {
  const pages: { startIndex: number; count: number; got: number }[] = [];
  let shown = 0;
  for (let page = nextTrendLogPage(total, shown); page; page = nextTrendLogPage(total, shown)) {
    // A by-position read with a negative count gives the records up to its reference index.
    const got = Math.min(page.startIndex, -page.count);
    pages.push({ ...page, got });
    shown += got;
    expect(pages.length).toBeLessThanOrEqual(total); // bounded
  }
  return { pages, shown };
}

describe("trend-log paging", () => {
  it.each<[number, [number, number][]]>([
    [0, []],
    [59, [[59, 59]]],
    [60, [[60, 60]]],
    [
      61,
      [
        [61, 60],
        [1, 1],
      ],
    ],
    [1000, [...Array.from({ length: 16 }, (_, i): [number, number] => [1000 - 60 * i, 60]), [40, 40]]],
  ])("a total of %i is read as %j (reference index, records)", (total, expected) => {
    const { pages, shown } = readAll(total);
    expect(pages.map((p) => [p.startIndex, p.got])).toEqual(expected);
    expect(pages.every((p) => p.count === -TrendLogPageSize)).toBe(true);
    expect(shown).toBe(total);
  });

  it.each([
    [0, 0, false],
    [61, 60, true],
    [61, 61, false],
    [1000, 999, true],
  ])("total %i with %i shown: more %s", (total, shown, more) => expect(trendLogHasMore(total, shown)).toBe(more));
});

const rec = (timestamp: string, value: string, status_flags: string | null = null): LogRecord => ({
  timestamp,
  value,
  status_flags,
});

describe("trend-log CSV", () => {
  it("quotes every field, doubles inner quotes and leaves missing flags empty", () => {
    const csv = trendLogCsv([
      rec("2024-03-05T14:07:09", "21.46", "inAlarm, overridden"),
      rec("2024-03-05T14:08:09", 'say "hi", then', null),
      rec("", "null"),
    ]);
    expect(csv).toBe(
      [
        "Timestamp,Value,Status Flags",
        '"2024-03-05T14:07:09","21.46","inAlarm, overridden"',
        '"2024-03-05T14:08:09","say ""hi"", then",',
        '"","null",',
      ].join("\n"),
    );
  });

  it("every line reads back as three fields", () => {
    const values = ["a,b", 'q"uote', '"', ",,", "plain"];
    const lines = trendLogCsv(values.map((v) => rec("2024-01-01T00:00:00", v, v)))
      .split("\n")
      .slice(1);
    // An RFC 4180 field: quoted with doubled quotes inside, or empty.
    const field = /("(?:[^"]|"")*"|)/.source;
    const row = new RegExp(`^${field},${field},${field}$`);
    lines.forEach((line, i) => {
      const m = row.exec(line);
      expect(m, line).not.toBeNull();
      expect(m![2].slice(1, -1).replaceAll('""', '"')).toBe(values[i]);
    });
  });

  it("names the file by the instance", () => expect(trendLogFileName(7)).toBe("trend-log-7.csv"));
});

describe("trendLogPoints", () => {
  it("takes readable values and local times, the first of equal times, in time order", () => {
    const t = (s: string) => new Date(s).getTime() / 1000;
    const points = trendLogPoints([
      rec("2024-03-05T14:07:10", "21.46"),
      rec("2024-03-05T14:07:09", "20.00"),
      rec("2024-03-05T14:07:09", "99.00"), // same time as an earlier record
      rec("2024-03-05T14:07:11", "true"),
      rec("", "5.00"),
      rec("garbage", "6.00"),
      rec("2024-03-06", "7.5"),
    ]);
    expect(points).toEqual([
      [t("2024-03-05T14:07:09"), 20],
      [t("2024-03-05T14:07:10"), 21.46],
      [t("2024-03-06T00:00:00"), 7.5],
    ]);
  });

  it.each<[string[], boolean]>([
    [["true", "false", "null"], false],
    [["null", "3.50"], true],
    [[], false],
  ])("values %j have a numeric one: %s", (values, numeric) => {
    expect(hasNumericValue(values.map((v) => rec("2024-01-01T00:00:00", v)))).toBe(numeric);
  });
});
