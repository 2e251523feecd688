import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CommunicationLog } from "./CommunicationLog";
import { fakeNative } from "../testing/fakeNative";
import type { LogEntry } from "./log";

const { render, saveFile } = fakeNative();

let writeText: ReturnType<typeof vi.fn>;
beforeEach(() => {
  saveFile.mockReset();
  writeText = vi.fn().mockResolvedValue(undefined);
  Object.assign(navigator, { clipboard: { writeText } });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const make = (n: number, direction: LogEntry["direction"] = "info"): LogEntry[] =>
  Array.from({ length: n }, (_, i) => ({
    timestamp: new Date(2026, 0, 1, 10, 0, 0).getTime(),
    direction,
    message: `line ${i}`,
  }));

const openMenu = () => fireEvent.click(screen.getByText("Export"));

describe("CommunicationLog", () => {
  it("draws the last 500 of 650 under the hidden note; copy all takes 650", async () => {
    render(<CommunicationLog entries={make(650)} />);
    expect(screen.getByText("150 older entries hidden")).toBeTruthy();
    expect(document.querySelectorAll(".comm-log-line")).toHaveLength(500);
    expect(screen.queryByText("line 149")).toBeNull();
    expect(screen.getByText("line 150")).toBeTruthy();
    openMenu();
    await act(async () => fireEvent.click(screen.getByText("Copy All to Clipboard")));
    const text = writeText.mock.calls[0][0] as string;
    expect(text.split("\n")).toHaveLength(650);
    expect(text.split("\n")[0]).toBe("10:00:00 ── line 0");
    expect(screen.getByText("Copied to clipboard")).toBeTruthy();
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("copies one line and marks it Copied for 800 ms", async () => {
    vi.useFakeTimers();
    render(<CommunicationLog entries={make(2, "tx")} />);
    await act(async () => fireEvent.click(screen.getByText("line 1")));
    expect(writeText).toHaveBeenCalledWith("10:00:00 TX line 1");
    expect(screen.getByText("Copied")).toBeTruthy();
    act(() => vi.advanceTimersByTime(800));
    expect(screen.queryByText("Copied")).toBeNull();
  });

  it("shows no Copied mark when the clipboard refuses", async () => {
    writeText.mockRejectedValue(new Error("denied"));
    render(<CommunicationLog entries={make(1)} />);
    await act(async () => fireEvent.click(screen.getByText("line 0")));
    expect(screen.queryByText("Copied")).toBeNull();
  });

  it.each([
    [[], "Communication log will appear here"],
    [make(3, "error"), "No matching entries"],
  ])("empty texts", (entries, text) => {
    render(<CommunicationLog entries={entries} />);
    fireEvent.click(screen.getByText("Info"));
    expect(screen.getByText(text)).toBeTruthy();
  });

  it("hides Export while the log is empty", () => {
    render(<CommunicationLog entries={[]} />);
    expect(screen.queryByText("Export")).toBeNull();
  });

  it("closes the menu on a press outside it", () => {
    render(<CommunicationLog entries={make(1)} />);
    openMenu();
    expect(screen.getByRole("menu")).toBeTruthy();
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("reports Saved and onExport only once the file is written", async () => {
    let resolve!: (v: { path: string }) => void;
    saveFile.mockImplementation(() => new Promise<{ path: string }>((r) => (resolve = r)));
    const onExport = vi.fn();
    render(<CommunicationLog entries={make(2, "tx")} onExport={onExport} />);
    openMenu();
    fireEvent.click(screen.getByText("Export to CSV"));
    const [name, mime, text] = saveFile.mock.calls[0] as unknown as [string, string, string];
    expect(name).toMatch(/^modbus-log-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.csv$/);
    expect(mime).toBe("text/csv");
    expect(text).toBe('Timestamp,Direction,Message\n10:00:00.000,TX,"line 0"\n10:00:00.000,TX,"line 1"');
    expect(screen.queryByText(/Saved:/)).toBeNull();
    expect(onExport).not.toHaveBeenCalled();
    await act(async () => resolve({ path: `~/Downloads/${name}` }));
    expect(screen.getByText(`Saved: ~/Downloads/${name}`)).toBeTruthy();
    expect(onExport).toHaveBeenCalledWith(name);
  });

  it("shows our error text when the save fails", async () => {
    saveFile.mockRejectedValue("disk full");
    const onExport = vi.fn();
    render(<CommunicationLog entries={make(1)} onExport={onExport} />);
    openMenu();
    await act(async () => fireEvent.click(screen.getByText("Export to CSV")));
    expect(screen.getByText("Save failed: disk full")).toBeTruthy();
    expect(screen.queryByText(/Saved:/)).toBeNull();
    expect(onExport).not.toHaveBeenCalled();
  });

  it("exports only the filtered entries", async () => {
    saveFile.mockResolvedValue({ path: "~/Downloads/x.csv" });
    const entries = [...make(1, "tx"), ...make(2, "error")];
    render(<CommunicationLog entries={entries} />);
    fireEvent.click(screen.getByRole("button", { name: "TX" }));
    openMenu();
    await act(async () => fireEvent.click(screen.getByText("Export to CSV")));
    expect((saveFile.mock.calls[0][2] as string).split("\n")).toHaveLength(2);
  });
});
