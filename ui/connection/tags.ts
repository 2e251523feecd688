import type { BacnetObject, BacnetValue } from "../bridge/types";
import { bacnetValueNumber, Dash } from "../browser/values";
import type { DataTableColumn } from "../widgets/DataTable";
import type { AppendLog } from "../widgets/log";
import type { WriteDataType } from "../widgets/WriteValueDialog";
import type { ConnectionStore } from "./ConnectionStore";

export const DefaultTags: BacnetObject[] = [
  { name: "SupplyTemp", object_type: "analogInput", object_instance: 1, property: "presentValue" },
  { name: "ReturnTemp", object_type: "analogInput", object_instance: 2, property: "presentValue" },
  { name: "FanStatus", object_type: "binaryInput", object_instance: 1, property: "presentValue" },
  { name: "Setpoint", object_type: "analogValue", object_instance: 1, property: "presentValue" },
  { name: "DamperCmd", object_type: "analogOutput", object_instance: 1, property: "presentValue" },
];

export const TagColumns: DataTableColumn[] = [
  { key: "name", label: "Name", width: "120px" },
  { key: "objectType", label: "Object Type", width: "120px" },
  { key: "instance", label: "Instance", width: "80px" },
  { key: "property", label: "Property", width: "100px" },
  { key: "value", label: "Value" },
];

export interface TagRow extends Record<string, unknown> {
  name: string;
  objectType: string;
  instance: number;
  property: string;
  value: string;
}

/** The number in shortest decimal form, or a dash for a value without one (null travels for NaN). */
export function tagValueText(v: BacnetValue | undefined): string {
  const n = bacnetValueNumber(v);
  return Number.isNaN(n) ? Dash : String(n);
}

function tagRow(t: BacnetObject, value: string): TagRow {
  return { name: t.name, objectType: t.object_type, instance: t.object_instance, property: t.property, value };
}

/** Rows of the tags table, by the first rule that applies: simulated points, the last read, the defaults. */
export function tagRows(values: readonly BacnetValue[], simulationRows: TagRow[] | null): TagRow[] {
  if (simulationRows) return simulationRows;
  if (values.length > 0) {
    // The k-th value belongs to the k-th default tag, the list read_tags was asked for.
    return values.flatMap((v, k) => (DefaultTags[k] ? [tagRow(DefaultTags[k], tagValueText(v))] : []));
  }
  return DefaultTags.map((t) => tagRow(t, Dash));
}

const decimal = /^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i;
const hexadecimal = /^([+-]?)0x([0-9a-f]+)$/i;

/**
 * The number a tags-table write sends. "bool": 1 for "true", 0 for anything else. Every other
 * type: the text as a decimal or hexadecimal number, blank text 0, anything else NaN. Integer
 * types get no range or integer check: the device is written a REAL whatever the type.
 */
export function tagWriteNumber(valueText: string, dataType: WriteDataType): number {
  if (dataType === "bool") return valueText === "true" ? 1 : 0;
  const text = valueText.trim();
  if (text === "") return 0;
  if (decimal.test(text)) return Number(text);
  const hex = hexadecimal.exec(text);
  if (hex) return (hex[1] === "-" ? -1 : 1) * parseInt(hex[2], 16);
  return NaN;
}

/** Logs the write, sends it when a default tag has that name, then reads the defaults again. */
export async function writeFromTagsTable(
  store: ConnectionStore,
  appendLog: AppendLog,
  name: string,
  valueText: string,
  dataType: WriteDataType,
): Promise<void> {
  appendLog("tx", `Write ${valueText} (${dataType}) to ${name}`);
  const tag = DefaultTags.find((t) => t.name === name);
  if (!tag) return; // a simulated point with a label of its own: nothing to send
  await store.writeTag(tag, { Float64: tagWriteNumber(valueText, dataType) });
  void store.readTags(DefaultTags);
}
