import type { DataTableColumn } from "../widgets/DataTable";
import type { AppendLog } from "../widgets/log";
import type { WriteDataType } from "../widgets/WriteValueDialog";
import type { BacnetObject, BacnetValue, ConnectionStore } from "./ConnectionStore";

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

function valueNumber(v: BacnetValue | undefined): number | null {
  if (v === undefined || v === "Null") return null;
  const inner = Object.values(v)[0];
  if (typeof inner === "number") return inner;
  if (typeof inner === "boolean") return inner ? 1 : 0;
  return null;
}

function valueText(v: BacnetValue | undefined): string {
  const n = valueNumber(v);
  return n === null ? "—" : String(n);
}

/** Rows of the tags table; simulated rows take the place of the device's. */
export function tagRows(values: readonly BacnetValue[], simulationRows: TagRow[] | null): TagRow[] {
  if (simulationRows) return simulationRows;
  const tagRow = (t: BacnetObject, value: string): TagRow => ({
    name: t.name,
    objectType: t.object_type,
    instance: t.object_instance,
    property: t.property,
    value,
  });
  if (values.length > 0) {
    return values.flatMap((v, k) => (DefaultTags[k] ? [tagRow(DefaultTags[k], valueText(v))] : []));
  }
  return DefaultTags.map((t) => tagRow(t, "—"));
}

/** "true" is 1 for bool; otherwise decimal or hex, blank 0, anything else NaN. */
export function writeNumber(valueText: string, dataType: WriteDataType): number {
  if (dataType === "bool") return valueText === "true" ? 1 : 0;
  return Number(valueText);
}

export async function writeFromTagsTable(
  store: ConnectionStore,
  appendLog: AppendLog,
  name: string,
  valueText: string,
  dataType: WriteDataType,
): Promise<void> {
  appendLog("tx", `Write ${valueText} (${dataType}) to ${name}`);
  const tag = DefaultTags.find((t) => t.name === name);
  if (!tag) return;
  await store.writeTag(tag, { Float64: writeNumber(valueText, dataType) });
  void store.readTags(DefaultTags);
}
