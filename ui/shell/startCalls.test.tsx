import { act, cleanup, render, screen } from "@testing-library/react";
import { StrictMode, type ReactElement } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { NativeProvider, type Native } from "../bridge/native";
import type { SimSnapshot, SimWritten } from "../bridge/types";
import { eventHub } from "../testing/eventHub";
import { fakeNative } from "../testing/fakeNative";
import { loadLazyViews } from "../testing/lazyViews";
import { MainWindow } from "./MainWindow";
import { beginStartCalls, HeldEventsMax, withStartCalls } from "./startCalls";
import { UiEntry } from "./UiEntry";

const bridge = fakeNative();
let hub: ReturnType<typeof eventHub>;

const written = (key: string): SimWritten => ({ key, value: 1 }) as SimWritten;
const tick = (port: number): SimSnapshot => ({
  device_id: 4711,
  port,
  running: true,
  points: [],
});
const drawWith = (native: Native, ui: ReactElement) => render(<NativeProvider value={native}>{ui}</NativeProvider>);

beforeAll(loadLazyViews);
beforeEach(() => {
  vi.clearAllMocks();
  hub = eventHub();
  bridge.listen.mockImplementation(hub.listen);
  bridge.invoke.mockReturnValue(new Promise(() => undefined));
  bridge.check.mockResolvedValue(null);
  Object.defineProperty(window, "innerWidth", { configurable: true, value: 1280 });
});
afterEach(cleanup);

describe("start-up calls", () => {
  it("the main window's check and subscription leave before any render; the window takes their answers", async () => {
    bridge.check.mockResolvedValue({ version: "1.2.0", notes: "", currentVersion: "1.1.0", pubDate: null, raw: {} });
    const started = beginStartCalls(bridge.native, "main");
    expect(bridge.check).toHaveBeenCalledOnce();
    expect(bridge.listen.mock.calls.map((c) => c[0])).toEqual(["sim-tick"]);

    await act(async () =>
      drawWith(
        withStartCalls(bridge.native, started),
        <StrictMode>
          <MainWindow />
        </StrictMode>,
      ),
    );
    expect(screen.getByText("Update available: v1.2.0")).toBeTruthy();
    expect(bridge.check).toHaveBeenCalledOnce();
  });

  it("without StrictMode's second effects the window subscribes no second time", async () => {
    const started = beginStartCalls(bridge.native, "main");
    await act(async () => drawWith(withStartCalls(bridge.native, started), <MainWindow />));
    expect(bridge.listen).toHaveBeenCalledOnce();
    expect(hub.listeners()).toEqual({ "sim-tick": 1 });
  });

  it("the control panel's page subscribes to both of its events, checks nothing and draws a tick that came first", async () => {
    const started = beginStartCalls(bridge.native, "device-panel");
    expect(bridge.check).not.toHaveBeenCalled();
    expect(bridge.listen.mock.calls.map((c) => c[0])).toEqual(["sim-tick", "sim-written"]);
    await hub.emit("sim-tick", tick(50123));

    await act(async () => drawWith(withStartCalls(bridge.native, started), <UiEntry page="device-panel" />));
    expect(await screen.findByText("Sim Device 4711")).toBeTruthy();
    expect(bridge.listen).toHaveBeenCalledTimes(2);
  });

  it("events held for the view reach its handler in order before later ones, and stop with it", async () => {
    const native = withStartCalls(bridge.native, beginStartCalls(bridge.native, "device-panel"));
    await hub.emit("sim-written", written("a"));
    await hub.emit("sim-written", written("b"));
    const seen: string[] = [];
    const unlisten = await native.events.simWritten((w) => seen.push(w.key));
    await hub.emit("sim-written", written("c"));
    expect(seen).toEqual(["a", "b", "c"]);

    unlisten();
    await hub.emit("sim-written", written("d"));
    expect(seen).toEqual(["a", "b", "c"]);
    expect(hub.listeners()["sim-written"]).toBe(0);

    // Only the first subscription is the early one: the next goes to the native side anew.
    await native.events.simWritten((w) => seen.push(w.key));
    await hub.emit("sim-written", written("e"));
    expect(seen).toEqual(["a", "b", "c", "e"]);
  });

  it("holds at most HeldEventsMax events, the first ones", async () => {
    const native = withStartCalls(bridge.native, beginStartCalls(bridge.native, "device-panel"));
    for (let i = 0; i < HeldEventsMax + 5; i++) await hub.emit("sim-written", written(`k${i}`));
    const seen: string[] = [];
    await native.events.simWritten((w) => seen.push(w.key));
    await act(async () => undefined);
    expect(seen).toHaveLength(HeldEventsMax);
    expect(seen.at(-1)).toBe(`k${HeldEventsMax - 1}`);
  });

  it("a failed early subscription or check fails the view's call with the same text", async () => {
    bridge.listen.mockRejectedValue("Command plugin:event|listen not allowed in window other");
    bridge.check.mockRejectedValue("error sending request");
    const native = withStartCalls(bridge.native, beginStartCalls(bridge.native, "main"));
    await expect(native.events.simTick(() => undefined)).rejects.toBe(
      "Command plugin:event|listen not allowed in window other",
    );
    await expect(native.updater.check()).rejects.toBe("error sending request");
  });
});
