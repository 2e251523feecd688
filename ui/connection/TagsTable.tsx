import { DataTable } from "../widgets/DataTable";
import { TagColumns, type TagRow } from "./tags";

export interface TagsTableProps {
  rows: TagRow[];
  onRowClick: (name: string) => void;
}

export function TagsTable({ rows, onRowClick }: TagsTableProps) {
  return <DataTable columns={TagColumns} data={rows} selectable onRowClick={(row) => onRowClick(row.name)} />;
}
