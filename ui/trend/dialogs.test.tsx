import { cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { LogRecord } from "../bridge/types";
import { fakeNative } from "../testing/fakeNative";
import { pendingCalls } from "../testing/pendingCalls";
import { TrendLogDialog } from "./TrendLogDialog";

const native = pendingCalls();
const bridge = fakeNative();
bridge.invoke.mockImplementation(native.call);
const { render, saveFile } = bridge;
const { answer, fail, madeOf } = native;

/** Records first..last of a log, oldest first, one a minute. */
const records = (first: number, last: number, value = (i: number) => `${i}.00`): LogRecord[] =>
  Array.from({ length: last - first + 1 }, (_, k) => {
    const i = first + k;
    const d = new Date(2024, 2, 5, 0, i, 0);
    const p = (n: number) => String(n).padStart(2, "0");
    return {
      timestamp: `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}T${p(d.getHours())}:${p(d.getMinutes())}:00`,
      value: value(i),
      status_flags: i % 2 ? "inAlarm" : null,
    };
  });
const page = (list: LogRecord[]) => ({ object_instance: 5, records: list, total_count: list.length });
const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;

beforeEach(() => {
  native.clear();
  saveFile.mockReset();
  saveFile.mockResolvedValue({ path: "~/Downloads/trend-log-5.csv" });
});
afterEach(cleanup);

describe("TrendLogDialog", () => {
  it("reads the total, then the newest page, and each further page before the oldest shown", async () => {
    render(<TrendLogDialog objectInstance={5} onClose={vi.fn()} />);
    expect(screen.getByText("Loading trend log...")).toBeTruthy();
    await answer("read_trend_log_count", 130);
    expect(madeOf("read_trend_log")).toEqual([{ objectInstance: 5, startIndex: 130, count: -60 }]);
    await answer("read_trend_log", page(records(71, 130)));
    expect(screen.getByRole("dialog").querySelector(".trend-dialog-title")!.textContent).toBe(
      "Trend Log #5 (130 records)",
    );
    expect(screen.getByRole("img", { name: "Trend log chart" })).toBeTruthy();

    fireEvent.click(button("Load More"));
    expect(button("Loading...").disabled).toBe(true);
    expect(madeOf("read_trend_log")[1]).toEqual({ objectInstance: 5, startIndex: 70, count: -60 });
    await answer("read_trend_log", page(records(11, 70)));
    fireEvent.click(button("Load More"));
    expect(madeOf("read_trend_log")[2]).toEqual({ objectInstance: 5, startIndex: 10, count: -60 });
    await answer("read_trend_log", page(records(1, 10)));
    expect(button("All Loaded").disabled).toBe(true);

    fireEvent.click(screen.getByRole("tab", { name: "Table" }));
    const rows = [...document.querySelectorAll(".trend-log-table tbody tr")];
    expect(rows).toHaveLength(130);
    // The older pages go in front: the table is oldest first.
    expect(rows[0].querySelectorAll("td")[1].textContent).toBe("1.00");
    expect(rows[129].querySelectorAll("td")[1].textContent).toBe("130.00");
    expect([...rows[0].querySelectorAll("td")].map((td) => td.textContent)).toEqual([
      records(1, 1)[0].timestamp,
      "1.00",
      "inAlarm",
    ]);
    expect(rows[1].querySelectorAll("td")[2].textContent).toBe("—");
  });

  it("a page without records ends the paging", async () => {
    render(<TrendLogDialog objectInstance={5} onClose={vi.fn()} />);
    await answer("read_trend_log_count", 1000);
    await answer("read_trend_log", page([]));
    expect(screen.getByText("No records found.")).toBeTruthy();
    expect(button("All Loaded").disabled).toBe(true);
  });

  it("an empty log reads no page: No records found. and export disabled", async () => {
    render(<TrendLogDialog objectInstance={5} onClose={vi.fn()} />);
    await answer("read_trend_log_count", 0);
    expect(madeOf("read_trend_log")).toEqual([]);
    expect(screen.getByText("No records found.")).toBeTruthy();
    expect(button("Export CSV").disabled).toBe(true);
    expect(button("All Loaded").disabled).toBe(true);
    expect(screen.getByRole("dialog").querySelector(".trend-dialog-title")!.textContent).toBe("Trend Log #5");
  });

  it.each([
    ["with its total", 10, { startIndex: 10, count: -60 }],
    ["after a silent failure of its total", null, { startIndex: 0, count: -60 }],
  ])("a failed page read %s shows its text in place of the content", async (_, total, request) => {
    render(<TrendLogDialog objectInstance={5} onClose={vi.fn()} />);
    if (total === null) await fail("read_trend_log_count", "Not connected");
    else await answer("read_trend_log_count", total);
    expect(madeOf("read_trend_log")).toEqual([{ objectInstance: 5, ...request }]);
    const text = "Timeout: BACnet trend log request timeout for 127.0.0.1:47808";
    await fail("read_trend_log", text);
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.queryByText("Not connected")).toBeNull();
    expect(screen.queryByRole("button", { name: "Export CSV" })).toBeNull();
  });

  it("without a total the first page is shown and no further page is offered", async () => {
    render(<TrendLogDialog objectInstance={5} onClose={vi.fn()} />);
    await fail("read_trend_log_count", "Timeout: BACnet trend log request timeout for 127.0.0.1:47808");
    await answer("read_trend_log", page(records(1, 3)));
    expect(screen.getByRole("dialog").querySelector(".trend-dialog-title")!.textContent).toBe(
      "Trend Log #5 (3 records)",
    );
    expect(button("All Loaded").disabled).toBe(true);
  });

  it("non-numeric records show the table and no chart", async () => {
    render(<TrendLogDialog objectInstance={5} onClose={vi.fn()} />);
    await answer("read_trend_log_count", 2);
    await answer("read_trend_log", page(records(1, 2, () => "true")));
    expect(screen.getByText("No numeric data to chart.")).toBeTruthy();
    fireEvent.click(screen.getByRole("tab", { name: "Table" }));
    expect(document.querySelectorAll(".trend-log-table tbody tr")).toHaveLength(2);
  });

  it("exports the shown records as CSV under the instance's name", async () => {
    render(<TrendLogDialog objectInstance={5} onClose={vi.fn()} />);
    await answer("read_trend_log_count", 2);
    await answer("read_trend_log", page(records(1, 2, (i) => (i === 1 ? 'a "b", c' : "2.00"))));
    fireEvent.click(button("Export CSV"));
    expect(saveFile).toHaveBeenCalledTimes(1);
    const [name, mime, text] = saveFile.mock.calls[0];
    expect([name, mime]).toEqual(["trend-log-5.csv", "text/csv;charset=utf-8;"]);
    const [r1, r2] = records(1, 2);
    expect(text).toBe(
      `Timestamp,Value,Status Flags\n"${r1.timestamp}","a ""b"", c","inAlarm"\n"${r2.timestamp}","2.00",`,
    );
  });

  it("closes by its × and by the overlay, not by a click inside the card; late answers are dropped", async () => {
    const onClose = vi.fn();
    const { unmount } = render(<TrendLogDialog objectInstance={5} onClose={onClose} />);
    fireEvent.click(screen.getByRole("dialog"));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByTestId("dialog-overlay"));
    fireEvent.click(button("Close"));
    expect(onClose).toHaveBeenCalledTimes(2);
    unmount();
    await answer("read_trend_log_count", 10);
    expect(madeOf("read_trend_log")).toEqual([]);
  });
});
