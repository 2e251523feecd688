import { describe, expect, it } from "vitest";
import type { BacnetObjectInfo } from "../bridge/types";
import { groupObjects, objectLabel, seriesKey } from "./tree";

const obj = (object_type: string, object_instance: number, object_name: string | null = null): BacnetObjectInfo => ({
  object_type,
  object_instance,
  object_name,
});

const shape = (objects: BacnetObjectInfo[]) =>
  groupObjects(objects).map((g) => [g.type, g.objects.map((o) => o.object_instance)]);

describe("groupObjects", () => {
  it.each<[string, BacnetObjectInfo[], [string, number[]][]]>([
    ["empty", [], []],
    [
      "types in order of first occurrence, instances ascending",
      [obj("binaryValue", 3), obj("analogInput", 2), obj("binaryValue", 1)],
      [
        ["binaryValue", [1, 3]],
        ["analogInput", [2]],
      ],
    ],
    [
      "numeric, not text, order of instances",
      [obj("analogValue", 10), obj("analogValue", 9), obj("analogValue", 100), obj("analogValue", 0)],
      [["analogValue", [0, 9, 10, 100]]],
    ],
    [
      "a type seen again later stays in its first place",
      [obj("analogInput", 1), obj("schedule", 1), obj("Loop", 4), obj("analogInput", 0)],
      [
        ["analogInput", [0, 1]],
        ["schedule", [1]],
        ["Loop", [4]],
      ],
    ],
  ])("%s", (_name, objects, expected) => {
    expect(shape(objects)).toEqual(expected);
  });

  it("leaves its input in order", () => {
    const input = [obj("analogValue", 2), obj("analogValue", 1)];
    groupObjects(input);
    expect(input.map((o) => o.object_instance)).toEqual([2, 1]);
  });
});

describe("objectLabel", () => {
  it.each<[BacnetObjectInfo, string]>([
    [obj("binaryValue", 1), "Binary Value 1"],
    [obj("analogInput", 0, "Zone Temp"), "Zone Temp"],
    [obj("analogInput", 7, ""), "Analog Input 7"],
    [obj("Loop", 4), "Loop 4"],
  ])("%j -> %s", (o, expected) => {
    expect(objectLabel(o)).toBe(expected);
  });
});

it("seriesKey joins type and instance with a colon", () => {
  expect(seriesKey("analogValue", 12)).toBe("analogValue:12");
});
