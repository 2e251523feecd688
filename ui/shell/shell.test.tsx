import { act, cleanup, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeNative } from "../testing/fakeNative";
import { loadLazyViews } from "../testing/lazyViews";
import { AboutDialog } from "./AboutDialog";
import { pageForHash } from "./UiEntry";
import { downloadProgressText, progressTracker } from "./useUpdate";
import { UpdateBanner } from "./UpdateBanner";

import { MainWindow } from "./MainWindow";

const bridge = fakeNative();
const render = bridge.render;

afterEach(cleanup);

describe("pageForHash", () => {
  it.each([
    ["#/sim", "device-panel"],
    ["", "main"],
    ["#/", "main"],
    ["#/sim/", "main"],
    ["#/simx", "main"],
    ["#sim", "main"],
  ])("%j -> %s", (hash, page) => expect(pageForHash(hash)).toBe(page));
});

describe("download progress", () => {
  it.each([
    [0, 0, "Downloading..."],
    [500, 0, "Downloading..."],
    [333, 1000, "Downloading... 33%"],
    [666, 1000, "Downloading... 67%"],
    [1000, 1000, "Downloading... 100%"],
    [5, 1000, "Downloading... 1%"],
    [1, 200, "Downloading... 1%"],
  ])("%i of %i -> %s", (received, expected, text) => {
    expect(downloadProgressText(received, expected)).toBe(text);
  });

  it("follows the events: 333/333/334 of 1000, then Installing...", () => {
    const seen: string[] = [];
    const on = progressTracker((t) => seen.push(t));
    on({ event: "Started", data: { contentLength: 1000 } });
    for (const n of [333, 333, 334]) on({ event: "Progress", data: { chunkLength: n } });
    on({ event: "Finished", data: {} });
    expect(seen).toEqual(["Downloading... 33%", "Downloading... 67%", "Downloading... 100%", "Installing..."]);
  });

  it("without a size the text is not touched until Installing...", () => {
    const seen: string[] = [];
    const on = progressTracker((t) => seen.push(t));
    on({ event: "Started", data: { contentLength: null } });
    on({ event: "Progress", data: { chunkLength: 10 } });
    on({ event: "Finished", data: {} });
    expect(seen).toEqual(["Installing..."]);
  });
});

describe("UpdateBanner", () => {
  it("offers the version, then shows the disabled progress text", () => {
    const onUpdate = vi.fn();
    const { rerender } = render(<UpdateBanner version="1.2.0" progress="" onUpdate={onUpdate} onLater={vi.fn()} />);
    expect(screen.getByText("Update available: v1.2.0")).toBeTruthy();
    fireEvent.click(screen.getByText("Update"));
    expect(onUpdate).toHaveBeenCalledOnce();
    rerender(<UpdateBanner version="1.2.0" progress="Downloading... 33%" onUpdate={onUpdate} onLater={vi.fn()} />);
    expect((screen.getByText("Downloading... 33%") as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("AboutDialog", () => {
  it("closes on the backdrop and Close, not inside the card", () => {
    const onClose = vi.fn();
    render(<AboutDialog onClose={onClose} />);
    fireEvent.click(screen.getByText("Telvane"));
    fireEvent.click(screen.getByRole("dialog"));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.click(screen.getByTestId("about-backdrop"));
    fireEvent.click(screen.getByText("Close"));
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});

describe("MainWindow", () => {
  // The views that load on first use draw at once, as in a page whose chunks have come.
  beforeAll(loadLazyViews);
  let pending: Map<string, { resolve: (v: unknown) => void; reject: (e: unknown) => void }[]>;
  const answer = (name: string, fn: "resolve" | "reject", value: unknown) => pending.get(name)!.shift()![fn](value);

  beforeEach(() => {
    pending = new Map();
    bridge.invoke.mockImplementation(
      (name: string) =>
        new Promise((resolve, reject) => {
          if (!pending.has(name)) pending.set(name, []);
          pending.get(name)!.push({ resolve, reject });
        }),
    );
    bridge.listen.mockResolvedValue(() => undefined);
    bridge.check.mockResolvedValue(null);
    Object.defineProperty(window, "innerWidth", { configurable: true, value: 1280 });
  });

  const resize = (width: number) =>
    act(() => {
      Object.defineProperty(window, "innerWidth", { configurable: true, value: width });
      window.dispatchEvent(new Event("resize"));
    });

  it("switches layouts at 768 px and keeps the tab", async () => {
    Object.defineProperty(window, "innerWidth", { configurable: true, value: 767 });
    render(<MainWindow />);
    expect(screen.getByRole("tab", { name: "Connect" }).getAttribute("aria-selected")).toBe("true");
    fireEvent.click(screen.getByRole("tab", { name: "Log" }));
    expect(screen.getByText("Communication Log")).toBeTruthy();
    resize(768);
    expect(screen.queryByRole("tablist")).toBeNull();
    expect(document.querySelector(".control-column")).toBeTruthy();
    resize(700);
    expect(screen.getByRole("tab", { name: "Log" }).getAttribute("aria-selected")).toBe("true");
  });

  it("connects, hides the log while connected, and logs the store error once", async () => {
    render(<MainWindow />);
    expect(screen.getByText("Communication Log")).toBeTruthy();
    fireEvent.click(screen.getByText("Connect"));
    expect(bridge.invoke).toHaveBeenCalledWith("connect", {
      config: { id: "192.168.1.10:100", ip: "192.168.1.10", port: 47808, device_id: 100 },
    });
    await act(async () => answer("connect", "resolve", null));
    expect(screen.queryByText("Communication Log")).toBeNull();
    expect(screen.getByText("Connected")).toBeTruthy();
    expect(screen.getByText("192.168.1.10:47808")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Browse" })).toBeTruthy();

    fireEvent.click(screen.getAllByRole("button", { name: "Disconnect" })[0]);
    await act(async () => answer("disconnect", "resolve", null));
    expect(screen.getByText("Communication Log")).toBeTruthy();
    expect(screen.getByText("Disconnected", { selector: ".comm-log-msg" })).toBeTruthy();

    fireEvent.click(screen.getByText("Connect"));
    await act(async () => answer("connect", "reject", "Connection failed: boom"));
    expect(screen.getByRole("alert").textContent).toBe("Connection failed: boom");
    expect(screen.getAllByText("Connection failed: boom", { selector: ".comm-log-msg" })).toHaveLength(1);
  });

  it("cancel returns the form to Connect at once and ignores the late answer", async () => {
    render(<MainWindow />);
    fireEvent.click(screen.getByText("Connect"));
    expect(screen.getByText("Connecting…")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Cancel connection" }));
    expect(screen.getByText("Connect")).toBeTruthy();
    await act(async () => answer("connect", "resolve", null));
    expect(screen.getByText("Disconnected")).toBeTruthy();
    expect(screen.getByText("Connect")).toBeTruthy();
  });

  it("opens and closes About from the Info button", () => {
    render(<MainWindow />);
    fireEvent.click(within(screen.getByRole("banner")).getByRole("button", { name: "Info" }));
    expect(screen.getByText("Discover, monitor, and control BACnet/IP devices.", { exact: false })).toBeTruthy();
    fireEvent.click(screen.getByText("Close"));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("shows the update banner when the check offers a newer version", async () => {
    bridge.check.mockResolvedValue({ version: "1.2.0", notes: "", downloadAndInstall: vi.fn() });
    await act(async () => render(<MainWindow />));
    expect(screen.getByText("Update available: v1.2.0")).toBeTruthy();
    fireEvent.click(screen.getByText("Later"));
    expect(screen.queryByText("Update available: v1.2.0")).toBeNull();
  });
});
