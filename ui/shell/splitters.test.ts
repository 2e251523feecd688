import { describe, expect, it } from "vitest";
import { dragSize, type Drag, type SplitterKind } from "./splitters";

const drag = (kind: SplitterKind, startSize: number): Drag => ({ kind, startX: 500, startY: 400, startSize });

describe("dragSize", () => {
  it.each<[SplitterKind, number, number, number, number]>([
    // kind, start size, x, y, size
    ["left", 260, 540, 400, 300],
    ["left", 260, 0, 400, 180],
    ["left", 260, 420, 400, 180],
    ["left", 260, 1500, 400, 400],
    ["left", 260, 640, 400, 400],
    ["left", 260, 500, 900, 260],
    ["table", 300, 500, 450, 350],
    ["table", 300, 500, 0, 80],
    ["table", 300, 500, 180, 80],
    ["table", 300, 500, 5000, 4900],
    ["trend", 220, 500, 300, 320],
    ["trend", 220, 500, -1000, 560],
    ["trend", 220, 500, 2000, 120],
    ["trend", 220, 500, 500, 120],
    ["trend", 220, 900, 400, 220],
  ])("%s from %i to (%i,%i) -> %i", (kind, start, x, y, size) => {
    expect(dragSize(drag(kind, start), x, y)).toBe(size);
  });
});
