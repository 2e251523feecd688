import type { BacnetValue } from "../bridge/types";

export const Dash = "—";

type ValueObject = Record<string, unknown>;

function asObject(value: unknown): ValueObject | null {
  return typeof value === "object" && value !== null ? (value as ValueObject) : null;
}

function has(o: ValueObject, key: string): boolean {
  return Object.hasOwn(o, key);
}

// A float that is not finite travels as null; it must not read as 0.
function numberOf(payload: unknown): number {
  return typeof payload === "number" ? payload : NaN;
}

const numericCases = ["Float64", "Real", "Double", "Unsigned", "Enum"] as const;

/** The number a value carries: Boolean as 1 or 0, anything without a number NaN. */
export function bacnetValueNumber(value: BacnetValue | unknown): number {
  const o = asObject(value);
  if (!o) return NaN;
  for (const key of numericCases) if (has(o, key)) return numberOf(o[key]);
  if (has(o, "Boolean")) return o.Boolean === true ? 1 : o.Boolean === false ? 0 : NaN;
  return NaN;
}

export function bacnetValueText(value: BacnetValue | unknown): string {
  const o = asObject(value);
  if (o && has(o, "String")) return String(o.String);
  if (!o || has(o, "Null")) return Dash;
  const n = bacnetValueNumber(o);
  return Number.isNaN(n) ? Dash : String(n);
}

const cases = ["Real", "Double", "Unsigned", "Boolean", "Enum", "Float64", "String"] as const;
export type BacnetValueCase = (typeof cases)[number] | "Null";

export function bacnetValueCase(value: BacnetValue | unknown): BacnetValueCase {
  const o = asObject(value);
  if (o) for (const key of cases) if (has(o, key)) return key;
  return "Null";
}

/** "presentValue" -> "Present Value"; a run of capitals stays together ("HTTPServer" -> "HTTP Server"). */
export function formatPropertyName(name: string): string {
  const spaced = name.replace(/([a-z])([A-Z])/g, "$1 $2").replace(/([A-Z]+)([A-Z][a-z])/g, "$1 $2");
  return spaced.charAt(0).toUpperCase() + spaced.slice(1);
}

export function orDash(value: unknown): string {
  return value === undefined || value === null ? Dash : String(value);
}

/**
 * The number a property write sends, from the row's text and case, or NaN when there is none.
 * A Boolean row hands over "1" or "0" (its value text), so "1" counts as true beside "Active" and "true".
 */
export function writeNumber(text: string, valueCase: string): number {
  if (valueCase === "Boolean") return text === "Active" || text === "true" || text === "1" ? 1 : 0;
  return text.trim() === "" ? NaN : Number(text);
}
