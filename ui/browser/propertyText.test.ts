import { describe, expect, it } from "vitest";
import type { BacnetPropertyEntry, BacnetValue } from "../bridge/types";
import { ActiveColor, InactiveColor, propertyValueText, type UnitsInfo } from "./propertyText";

const entry = (property_name: string, property_identifier: number, value: BacnetValue): BacnetPropertyEntry => ({
  property_name,
  property_identifier,
  value,
  raw_value: "",
});

const celsius: UnitsInfo = { units: "Degrees Celsius", unitsSymbol: "°C" };

describe("propertyValueText", () => {
  it.each<[string, BacnetPropertyEntry, string, UnitsInfo, string, string | undefined]>([
    [
      "present value with symbol",
      entry("presentValue", 85, { Real: 21.5 }),
      "analogValue",
      celsius,
      "21.5 °C",
      undefined,
    ],
    [
      "present value without symbol",
      entry("presentValue", 85, { Real: 21.5 }),
      "analogValue",
      { units: "No Units" },
      "21.5",
      undefined,
    ],
    [
      "units row shows the unit's name",
      entry("units", 117, { Enum: 62 }),
      "analogValue",
      celsius,
      "Degrees Celsius",
      undefined,
    ],
    ["units row without a name keeps its value", entry("units", 117, { Enum: 62 }), "analogValue", {}, "62", undefined],
    ["multi-state present value", entry("presentValue", 85, { Enum: 3 }), "multiStateValue", {}, "State 3", undefined],
    ["multi-state input too", entry("presentValue", 85, { Enum: 2 }), "multiStateInput", {}, "State 2", undefined],
    ["binary present value as enum", entry("presentValue", 85, { Enum: 3 }), "binaryValue", {}, "3", undefined],
    [
      "multi-state enum of another property",
      entry("eventState", 36, { Enum: 0 }),
      "multiStateValue",
      {},
      "0",
      undefined,
    ],
    ["boolean true", entry("outOfService", 81, { Boolean: true }), "analogValue", celsius, "Active", ActiveColor],
    ["boolean false", entry("outOfService", 81, { Boolean: false }), "analogValue", celsius, "Inactive", InactiveColor],
    ["error answer", entry("highLimit", 45, "Null"), "analogValue", celsius, "—", undefined],
    ["string", entry("objectName", 77, { String: "Zone Temp" }), "analogValue", celsius, "Zone Temp", undefined],
    ["non-finite float", entry("covIncrement", 22, { Real: null }), "analogValue", celsius, "—", undefined],
  ])("%s", (_name, e, type, units, text, color) => {
    const shown = propertyValueText(e, type, units);
    expect(shown.text).toBe(text);
    expect(shown.color).toBe(color);
  });
});
