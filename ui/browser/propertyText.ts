import type { BacnetPropertyEntry } from "../bridge/types";
import { bacnetValueNumber, bacnetValueText, Dash } from "./values";

export const PresentValueId = 85;
export const UnitsId = 117;

export const ActiveColor = "#4ade80";
export const InactiveColor = "#6b7280";

export interface PropertyText {
  text: string;
  color?: string;
}

export interface UnitsInfo {
  units?: string | null;
  unitsSymbol?: string | null;
}

/** What a property row shows for its value. */
export function propertyValueText(
  entry: BacnetPropertyEntry,
  objectType: string,
  unitsInfo: UnitsInfo = {},
): PropertyText {
  const { value } = entry;
  let shown: PropertyText;
  if (typeof value !== "object" || value === null) {
    shown = { text: Dash };
  } else if ("Boolean" in value) {
    shown = value.Boolean ? { text: "Active", color: ActiveColor } : { text: "Inactive", color: InactiveColor };
  } else if ("Enum" in value && entry.property_name === "presentValue" && objectType.startsWith("multiState")) {
    shown = { text: `State ${bacnetValueNumber(value)}` };
  } else {
    shown = { text: bacnetValueText(value) };
  }
  if (entry.property_identifier === UnitsId && unitsInfo.units) shown = { text: unitsInfo.units };
  if (entry.property_identifier === PresentValueId && unitsInfo.unitsSymbol) {
    shown = { ...shown, text: `${shown.text} ${unitsInfo.unitsSymbol}` };
  }
  return shown;
}
