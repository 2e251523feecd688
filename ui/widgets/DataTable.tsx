import { useMemo, useState, type CSSProperties } from "react";
import { nextSort, sortRows, type Row, type SortState } from "./tableSort";

export interface DataTableColumn {
  key: string;
  label: string;
  width?: string;
  align?: string;
}

export interface DataTableProps<R extends Row> {
  columns: readonly DataTableColumn[];
  data: readonly R[];
  onRowClick?: (row: R, position: number) => void;
  selectable?: boolean;
}

function alignOf(column: DataTableColumn): CSSProperties["textAlign"] {
  return column.align === "right" || column.align === "center" ? column.align : "left";
}

function text(v: unknown): string {
  return v === undefined || v === null ? "" : String(v);
}

export function DataTable<R extends Row>({ columns, data, onRowClick, selectable = false }: DataTableProps<R>) {
  const [sort, setSort] = useState<SortState | null>(null);
  const [selected, setSelected] = useState<number | null>(null);
  const rows = useMemo(() => sortRows(data, sort), [data, sort]);

  return (
    <div className="data-table">
      <table>
        <thead>
          <tr>
            {columns.map((c) => {
              const sorted = sort?.key === c.key ? sort.direction : null;
              return (
                <th
                  key={c.key}
                  style={{ width: c.width, textAlign: alignOf(c) }}
                  aria-sort={sorted === "asc" ? "ascending" : sorted === "desc" ? "descending" : undefined}
                  onClick={() => setSort((s) => nextSort(s, c.key))}
                >
                  {c.label}
                  {sorted && <span className="data-table-arrow">{sorted === "asc" ? "▲" : "▼"}</span>}
                </th>
              );
            })}
          </tr>
        </thead>
        <tbody>
          {rows.length === 0 ? (
            <tr>
              <td className="data-table-empty" colSpan={columns.length}>
                No data
              </td>
            </tr>
          ) : (
            rows.map((row, i) => (
              <tr
                key={i}
                className={selectable && selected === i ? "selected" : undefined}
                aria-selected={selectable ? selected === i : undefined}
                onClick={() => {
                  if (selectable) setSelected(i);
                  onRowClick?.(row, i);
                }}
              >
                {columns.map((c) => (
                  <td
                    key={c.key}
                    className="mono"
                    style={{ textAlign: alignOf(c) }}
                    title="Double-click to copy"
                    onDoubleClick={() => {
                      navigator.clipboard?.writeText(text(row[c.key])).catch(() => undefined);
                    }}
                  >
                    {text(row[c.key])}
                  </td>
                ))}
              </tr>
            ))
          )}
        </tbody>
      </table>
    </div>
  );
}
