import { describe, expect, it } from "vitest";
import { bacnetValueCase, bacnetValueNumber, bacnetValueText, formatPropertyName, orDash, writeNumber } from "./values";

describe("bacnetValueNumber", () => {
  it.each<[unknown, number]>([
    [{ Float64: 42 }, 42],
    [{ Real: 21.5 }, 21.5],
    [{ Double: -3.25 }, -3.25],
    [{ Unsigned: 4294967295 }, 4294967295],
    [{ Enum: 3 }, 3],
    [{ Boolean: true }, 1],
    [{ Boolean: false }, 0],
    [{ Real: 0 }, 0],
    // Float64 is tested first when several keys are present.
    [{ Real: 1, Float64: 2 }, 2],
    [{ Unsigned: 5, Real: 7 }, 7],
  ])("%j -> %d", (value, expected) => {
    expect(bacnetValueNumber(value)).toBe(expected);
  });

  it.each<[unknown]>([
    [{ String: "12" }],
    ["Null"],
    [null],
    [{ Null: null }],
    // A non-finite float travels as null and must not read as 0.
    [{ Real: null }],
    [{ Float64: null }],
    [{}],
  ])("%j -> NaN", (value) => {
    expect(bacnetValueNumber(value)).toBeNaN();
  });
});

describe("bacnetValueText", () => {
  it.each<[unknown, string]>([
    [{ Real: 21.5 }, "21.5"],
    [{ Unsigned: 3 }, "3"],
    [{ Float64: 42 }, "42"],
    [{ Double: 0.1 }, "0.1"],
    [{ Enum: 0 }, "0"],
    [{ Boolean: true }, "1"],
    [{ Boolean: false }, "0"],
    [{ String: "Zone 1" }, "Zone 1"],
    [{ String: "" }, ""],
    [{ Null: null }, "—"],
    [{ Real: null }, "—"],
    ["Null", "—"],
  ])("%j -> %s", (value, expected) => {
    expect(bacnetValueText(value)).toBe(expected);
  });
});

describe("bacnetValueCase", () => {
  it.each<[unknown, string]>([
    [{ Real: 1 }, "Real"],
    [{ Double: 1 }, "Double"],
    [{ Unsigned: 1 }, "Unsigned"],
    [{ Boolean: true }, "Boolean"],
    [{ Enum: 1 }, "Enum"],
    [{ Float64: 1 }, "Float64"],
    [{ String: "x" }, "String"],
    [{ Real: null }, "Real"],
    ["Null", "Null"],
    [{ Null: null }, "Null"],
    [null, "Null"],
    // Real is tested before Float64.
    [{ Float64: 1, Real: 2 }, "Real"],
  ])("%j -> %s", (value, expected) => {
    expect(bacnetValueCase(value)).toBe(expected);
  });
});

describe("formatPropertyName", () => {
  it.each([
    ["presentValue", "Present Value"],
    ["outOfService", "Out Of Service"],
    ["objectName", "Object Name"],
    ["covIncrement", "Cov Increment"],
    ["units", "Units"],
    ["property-44", "Property-44"],
    ["HTTPServer", "HTTP Server"],
    ["maxAPDULength", "Max APDU Length"],
    ["APDU", "APDU"],
    ["", ""],
  ])("%s -> %s", (name, expected) => {
    expect(formatPropertyName(name)).toBe(expected);
  });
});

describe("orDash", () => {
  it.each<[unknown, string]>([
    [undefined, "—"],
    [null, "—"],
    [0, "0"],
    ["", ""],
    ["Acme", "Acme"],
    [1476, "1476"],
  ])("%j -> %s", (value, expected) => {
    expect(orDash(value)).toBe(expected);
  });
});

describe("writeNumber", () => {
  it.each<[string, string, number]>([
    ["42", "Float64", 42],
    ["21.5", "Real", 21.5],
    ["3", "Enum", 3],
    ["Active", "Boolean", 1],
    ["true", "Boolean", 1],
    ["1", "Boolean", 1],
    ["0", "Boolean", 0],
    ["Inactive", "Boolean", 0],
    ["false", "Boolean", 0],
  ])("%s (%s) -> %d", (text, valueCase, expected) => {
    expect(writeNumber(text, valueCase)).toBe(expected);
  });

  it.each([
    ["—", "Real"],
    ["abc", "String"],
    ["", "String"],
    ["  ", "Unsigned"],
  ])("%j (%s) -> nothing to write", (text, valueCase) => {
    expect(writeNumber(text, valueCase)).toBeNaN();
  });
});
