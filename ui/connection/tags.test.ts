import { describe, expect, it } from "vitest";
import type { BacnetValue } from "../bridge/types";
import type { WriteDataType } from "../widgets/WriteValueDialog";
import { DefaultTags, tagRows, tagValueText, tagWriteNumber, type TagRow } from "./tags";

describe("tagWriteNumber", () => {
  it.each<[string, WriteDataType, number]>([
    ["21.5", "float64", 21.5],
    ["21.5", "int16", 21.5], // no integer check for the integer types
    ["70000", "uint16", 70000], // nor a range check
    ["-3", "int32", -3],
    ["+4", "float32", 4],
    [".5", "float64", 0.5],
    ["5.", "float64", 5],
    ["1e3", "float64", 1000],
    ["2.5E-1", "float64", 0.25],
    ["  42  ", "uint32", 42],
    ["0x1A", "uint16", 26],
    ["0XfF", "int16", 255],
    ["-0x10", "int32", -16],
    ["", "float64", 0],
    ["   ", "int16", 0],
    ["42", "string", 42], // the text is read the same way whatever the type, bool aside
    ["true", "bool", 1],
    ["false", "bool", 0],
    ["", "bool", 0], // bool chosen, neither False nor True pressed
    ["True", "bool", 0],
    ["1", "bool", 0],
  ])("%j as %s -> %d", (text, type, expected) => {
    expect(tagWriteNumber(text, type)).toBe(expected);
  });

  it.each<[string, WriteDataType]>([
    ["abc", "float64"],
    ["hello", "string"],
    ["12abc", "int16"],
    ["0x", "uint16"],
    ["0xG1", "uint16"],
    ["0b101", "uint16"],
    ["0o17", "uint16"],
    ["Infinity", "float64"],
    ["1,5", "float64"],
    ["1 000", "int32"],
    ["--1", "int32"],
  ])("%j as %s -> NaN", (text, type) => {
    expect(tagWriteNumber(text, type)).toBeNaN();
  });

  it("NaN travels as JSON null", () => {
    expect(JSON.stringify({ Float64: tagWriteNumber("abc", "float64") })).toBe('{"Float64":null}');
  });
});

describe("tagValueText", () => {
  it.each<[BacnetValue | undefined, string]>([
    [{ Float64: 21.5 }, "21.5"],
    [{ Float64: 22 }, "22"],
    [{ Float64: 0.10000000149011612 }, "0.10000000149011612"],
    [{ Float64: 1e21 }, "1e+21"],
    [{ Float64: -0.25 }, "-0.25"],
    [{ Float64: null }, "—"],
    [{ Real: 1.5 }, "1.5"],
    [{ Boolean: true }, "1"],
    ["Null", "—"],
    [{ String: "x" }, "—"],
    [undefined, "—"],
  ])("%j -> %s", (value, text) => expect(tagValueText(value)).toBe(text));
});

describe("tagRows", () => {
  const names = DefaultTags.map((t) => t.name);

  it("lists the default tags with a dash before any read", () => {
    const rows = tagRows([], null);
    expect(rows.map((r) => r.name)).toEqual(["SupplyTemp", "ReturnTemp", "FanStatus", "Setpoint", "DamperCmd"]);
    expect(rows.map((r) => r.value)).toEqual(["—", "—", "—", "—", "—"]);
    expect(rows[2]).toEqual({
      name: "FanStatus",
      objectType: "binaryInput",
      instance: 1,
      property: "presentValue",
      value: "—",
    });
  });

  it("puts the k-th value of the last read on the k-th default tag", () => {
    const values: BacnetValue[] = [
      { Float64: 21.5 },
      { Float64: 24.25 },
      { Float64: null },
      { Float64: 22 },
      { Float64: 35 },
    ];
    const rows = tagRows(values, null);
    expect(rows.map((r) => r.value)).toEqual(["21.5", "24.25", "—", "22", "35"]);
    expect(rows.map((r) => r.name)).toEqual(names);
    expect(rows[4].objectType).toBe("analogOutput");
  });

  it("shows as many rows as the read answered", () => {
    expect(tagRows([{ Float64: 1 }, { Float64: 2 }], null).map((r) => [r.name, r.value])).toEqual([
      ["SupplyTemp", "1"],
      ["ReturnTemp", "2"],
    ]);
  });

  it("shows the simulated points while a simulation runs, whatever was read", () => {
    const sim: TagRow[] = [
      { name: "Supply Air Temp", objectType: "analogInput", instance: 1, property: "presentValue", value: "—" },
    ];
    expect(tagRows([{ Float64: 21.5 }], sim)).toBe(sim);
    expect(tagRows([], [])).toEqual([]);
  });
});
