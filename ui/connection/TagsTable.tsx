import type { BacnetValue } from "../bridge/types";
import { DataTable } from "../widgets/DataTable";
import { TagColumns, tagRows, type TagRow } from "./tags";

export interface TagsTableProps {
  /** The last read of the default tags. */
  values: readonly BacnetValue[];
  /** The simulated points while a simulation runs; they take the place of the read. */
  simulationRows: TagRow[] | null;
  onRowClick: (name: string) => void;
}

export function TagsTable({ values, simulationRows, onRowClick }: TagsTableProps) {
  return (
    <DataTable
      columns={TagColumns}
      data={tagRows(values, simulationRows)}
      selectable
      onRowClick={(row) => onRowClick(row.name)}
    />
  );
}
