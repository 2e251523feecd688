import { describe, expect, it } from "vitest";
import { nextSort, sortRows, type SortState } from "./tableSort";

const rows = (...vs: unknown[]) => vs.map((v, i) => ({ id: i, v }));
const values = (rs: { v: unknown }[]) => rs.map((r) => r.v);

describe("sortRows", () => {
  it.each<[unknown[], SortState | null, unknown[]]>([
    [[2, 10, 1], null, [2, 10, 1]],
    [[2, 10, 1], { key: "v", direction: "asc" }, [1, 2, 10]],
    [[2, 10, 1], { key: "v", direction: "desc" }, [10, 2, 1]],
    [["AI10", "AI9", "AI1"], { key: "v", direction: "asc" }, ["AI1", "AI9", "AI10"]],
    [["b", undefined, "a", null], { key: "v", direction: "asc" }, [undefined, null, "a", "b"]],
    [["Zeta", "alpha"], { key: "v", direction: "asc" }, ["alpha", "Zeta"]],
    [[3.5, 21.25, -1], { key: "v", direction: "asc" }, [-1, 3.5, 21.25]],
  ])("%j by %j", (input, sort, expected) => {
    expect(values(sortRows(rows(...input), sort))).toEqual(expected);
  });

  it("keeps the given order for equal texts", () => {
    const r = [
      { k: "x", n: 1 },
      { k: "x", n: 2 },
      { k: "a", n: 3 },
    ];
    expect(sortRows(r, { key: "k", direction: "asc" }).map((x) => x.n)).toEqual([3, 1, 2]);
  });
});

describe("nextSort", () => {
  it("three clicks on one header: asc, desc, asc", () => {
    let s: SortState | null = null;
    const seen: string[] = [];
    for (let i = 0; i < 3; i++) {
      s = nextSort(s, "name");
      seen.push(s.direction);
    }
    expect(seen).toEqual(["asc", "desc", "asc"]);
  });

  it("another column starts ascending", () => {
    expect(nextSort({ key: "a", direction: "desc" }, "b")).toEqual({ key: "b", direction: "asc" });
  });
});
