import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DataTable } from "./DataTable";

afterEach(cleanup);

const columns = [
  { key: "name", label: "Name" },
  { key: "n", label: "N", align: "right" },
];
const data = [
  { name: "b", n: 2 },
  { name: "c", n: 10 },
  { name: "a", n: 1 },
];

const column = (i: number) =>
  screen
    .getAllByRole("row")
    .slice(1)
    .map((r) => r.children[i].textContent);

describe("DataTable", () => {
  it("sorts numerically and flips on the second click", () => {
    render(<DataTable columns={columns} data={data} />);
    expect(column(1)).toEqual(["2", "10", "1"]);
    const header = screen.getByText("N").closest("th")!;
    fireEvent.click(header);
    expect(column(1)).toEqual(["1", "2", "10"]);
    expect(header.getAttribute("aria-sort")).toBe("ascending");
    expect(header.textContent).toContain("▲");
    fireEvent.click(header);
    expect(column(1)).toEqual(["10", "2", "1"]);
    expect(header.getAttribute("aria-sort")).toBe("descending");
    expect(header.textContent).toContain("▼");
  });

  it("keeps the selection on its position when the order changes", () => {
    const onRowClick = vi.fn();
    render(<DataTable columns={columns} data={data} selectable onRowClick={onRowClick} />);
    fireEvent.click(screen.getByText("c"));
    expect(onRowClick).toHaveBeenCalledWith(data[1], 1);
    fireEvent.click(screen.getByText("Name"));
    const rows = screen.getAllByRole("row").slice(1);
    expect(rows[1].className).toBe("selected");
    expect(rows[1].textContent).toContain("b");
  });

  it("selects nothing unless selectable", () => {
    render(<DataTable columns={columns} data={data} />);
    fireEvent.click(screen.getByText("c"));
    expect(document.querySelector("tr.selected")).toBeNull();
  });

  it("copies a cell on double-click", async () => {
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.assign(navigator, { clipboard: { writeText } });
    render(<DataTable columns={columns} data={data} />);
    const cell = screen.getByText("10");
    expect(cell.getAttribute("title")).toBe("Double-click to copy");
    fireEvent.doubleClick(cell);
    expect(writeText).toHaveBeenCalledWith("10");
  });

  it("shows No data across all columns", () => {
    render(<DataTable columns={columns} data={[]} />);
    const cell = screen.getByText("No data");
    expect(cell.getAttribute("colspan")).toBe("2");
  });
});
