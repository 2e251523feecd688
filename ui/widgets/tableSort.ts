export type SortDirection = "asc" | "desc";
export interface SortState {
  key: string;
  direction: SortDirection;
}

export type Row = Record<string, unknown>;

const collator = new Intl.Collator(undefined, { numeric: true });

function cellText(row: Row, key: string): string {
  const v = row[key];
  return v === undefined || v === null ? "" : String(v);
}

/** The rows in shown order; without a sort state, the order given. */
export function sortRows<R extends Row>(rows: readonly R[], sort: SortState | null): R[] {
  if (!sort) return [...rows];
  const sign = sort.direction === "asc" ? 1 : -1;
  return [...rows].sort((a, b) => sign * collator.compare(cellText(a, sort.key), cellText(b, sort.key)));
}

/** A header click: a new column sorts ascending, the sorted one flips. */
export function nextSort(current: SortState | null, key: string): SortState {
  if (current && current.key === key) {
    return { key, direction: current.direction === "asc" ? "desc" : "asc" };
  }
  return { key, direction: "asc" };
}
