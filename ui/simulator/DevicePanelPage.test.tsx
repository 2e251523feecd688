import { act, cleanup, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeNative } from "../testing/fakeNative";
import type { SimSnapPoint, SimSnapshot } from "../bridge/types";

import { eventHub } from "../testing/eventHub";
import { DevicePanelPage } from "./DevicePanelPage";

const bridge = fakeNative();
const render = bridge.render;

let events: ReturnType<typeof eventHub>;
const emit = (event: string, payload: unknown) => events.emit(event, payload);
const { callsOf } = bridge;

const analog = (
  key: string,
  label: string,
  object_type: string,
  value: number,
  over: Partial<SimSnapPoint> = {},
): SimSnapPoint => ({
  key,
  label,
  object_type,
  object_instance: 1,
  unit: "°C",
  value,
  display: `${value.toFixed(1)} °C`,
  writable: object_type !== "analogInput",
  kind: "analog",
  decimals: 1,
  min: null,
  max: null,
  ...over,
});
const binary = (key: string, label: string, object_type: string, value: number, writable: boolean): SimSnapPoint => ({
  key,
  label,
  object_type,
  object_instance: 1,
  unit: null,
  value,
  display: value >= 0.5 ? "Active" : "Inactive",
  writable,
  kind: "bool",
  decimals: 0,
  min: null,
  max: null,
});

function tick(
  supply: number,
  over: { setpoint?: number; pump?: number; port?: number; running?: boolean } = {},
): SimSnapshot {
  return {
    device_id: 4321,
    port: over.port ?? 47808,
    running: over.running ?? true,
    points: [
      analog("supply_temp", "SupplyTemp", "analogInput", supply, { min: 18, max: 28 }),
      binary("fan_status", "FanStatus", "binaryInput", 1, false),
      analog("setpoint", "TempSetpoint", "analogValue", over.setpoint ?? 23),
      analog("cop", "COP", "analogValue", 4.2, { min: 3.5, max: 5, decimals: 2, unit: null, display: "4.20" }),
      analog("min_airflow", "MinAirflow", "analogValue", 150, { decimals: 0, unit: "CFM", display: "150 CFM" }),
      binary("pump", "PumpCmd", "binaryValue", over.pump ?? 0, true),
    ],
  };
}

const card = (key: string) => document.querySelector(`[data-key="${key}"]`) as HTMLElement;
const slider = (label: string) => screen.getByRole("slider", { name: label }) as HTMLInputElement;

beforeEach(() => {
  events = eventHub();
  bridge.invoke.mockReset();
  bridge.invoke.mockResolvedValue(null);
  bridge.close.mockReset();
  bridge.close.mockResolvedValue(null);
  bridge.listen.mockReset();
  bridge.listen.mockImplementation(events.listen);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

async function renderPanel() {
  const view = render(<DevicePanelPage />);
  await act(async () => undefined); // the listeners are set up
  return view;
}

describe("DevicePanelPage", () => {
  it("before the first tick: waiting, dots in the header, no port in the footer", async () => {
    await renderPanel();
    expect(screen.getByText("Waiting for simulator…")).toBeTruthy();
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Sim Device …");
    expect(screen.getByText("BACnet/IP · listening :…")).toBeTruthy();
    const footer = document.querySelector(".device-panel-footer")!;
    expect(Array.from(footer.children).map((c) => c.textContent)).toEqual(["Connect from YABE → ", "0 points"]);
    expect(document.querySelector(".device-panel-dot")!.className).toBe("device-panel-dot");
  });

  it("draws the groups of a tick with their cards, texts and controls", async () => {
    await renderPanel();
    await emit("sim-tick", tick(22.5, { port: 50123 }));
    expect(screen.queryByText("Waiting for simulator…")).toBeNull();
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Sim Device 4321");
    expect(screen.getByText("BACnet/IP · listening :50123")).toBeTruthy();
    expect(document.querySelector(".device-panel-dot")!.className).toBe("device-panel-dot running");
    const footer = document.querySelector(".device-panel-footer")!;
    expect(Array.from(footer.children).map((c) => c.textContent)).toEqual(["Connect from YABE → : 50123", "6 points"]);

    const headings = screen.getAllByRole("heading", { level: 2 }).map((h) => h.textContent);
    expect(headings).toEqual(["Sensors", "Setpoints & Commands", "Digital Outputs"]);
    const sensors = within(screen.getByRole("region", { name: "Sensors" }));
    expect(sensors.getByText("22.5 °C").className).toBe("device-panel-value input");
    expect(sensors.getByText("Active").className).toBe("device-panel-value");
    expect(sensors.getByText("ACTIVE").className).toBe("device-panel-state active");

    const setpoints = within(screen.getByRole("region", { name: "Setpoints & Commands" }));
    expect(setpoints.getAllByRole("slider").map((s) => s.getAttribute("aria-label"))).toEqual([
      "TempSetpoint",
      "COP",
      "MinAirflow",
    ]);
    expect(setpoints.getByText("4.20")).toBeTruthy();

    const pump = screen.getByRole("button", { name: /PumpCmd/ });
    expect(pump.textContent).toBe("PumpCmdOFF");
    expect(pump.className).not.toContain("active");
  });

  it.each([
    ["TempSetpoint", "0", "100", "0.1", "23"],
    ["COP", "3.5", "5", "0.01", "4.2"],
    // 150 is beyond the default 100: the slider sits at its right end.
    ["MinAirflow", "0", "100", "1", "100"],
  ])("the %s slider runs from %s to %s in steps of %s, at %s", async (label, min, max, step, value) => {
    await renderPanel();
    await emit("sim-tick", tick(22.5));
    const s = slider(label);
    expect([s.min, s.max, s.step, s.value]).toEqual([min, max, step, value]);
  });

  it("a slider change sends sim_set_value; the write outlines the card for 700 ms and the tick moves it", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    await renderPanel();
    await emit("sim-tick", tick(22.5));
    fireEvent.change(slider("TempSetpoint"), { target: { value: "25.5" } });
    expect(callsOf("sim_set_value")).toEqual([{ key: "setpoint", value: 25.5 }]);
    expect(slider("TempSetpoint").value).toBe("25.5"); // held until the device answers

    await emit("sim-written", { key: "setpoint", value: 25.5 });
    await emit("sim-tick", tick(22.6, { setpoint: 25.5 }));
    expect(card("setpoint").className).toContain("flash");
    expect(slider("TempSetpoint").value).toBe("25.5");
    act(() => vi.advanceTimersByTime(699));
    expect(card("setpoint").className).toContain("flash");
    act(() => vi.advanceTimersByTime(1));
    expect(card("setpoint").className).not.toContain("flash");
  });

  it("a second write within 700 ms moves the outline", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    await renderPanel();
    await emit("sim-tick", tick(22.5));
    await emit("sim-written", { key: "setpoint", value: 24 });
    act(() => vi.advanceTimersByTime(400));
    await emit("sim-written", { key: "pump", value: 1 });
    expect([card("setpoint").className.includes("flash"), card("pump").className.includes("flash")]).toEqual([
      false,
      true,
    ]);
    act(() => vi.advanceTimersByTime(300)); // the first write's timer: pump keeps its outline
    expect(card("pump").className).toContain("flash");
    act(() => vi.advanceTimersByTime(400));
    expect(card("pump").className).not.toContain("flash");
  });

  it("the switch sends the opposite of its state and follows the tick", async () => {
    await renderPanel();
    await emit("sim-tick", tick(22.5));
    fireEvent.click(screen.getByRole("button", { name: /PumpCmd/ }));
    expect(callsOf("sim_set_bool")).toEqual([{ key: "pump", active: true }]);
    await emit("sim-tick", tick(22.5, { pump: 1 }));
    const pump = screen.getByRole("button", { name: /PumpCmd/ });
    expect(pump.textContent).toBe("PumpCmdON");
    expect(pump.className).toContain("active");
    fireEvent.click(pump);
    expect(callsOf("sim_set_bool")).toEqual([
      { key: "pump", active: true },
      { key: "pump", active: false },
    ]);
  });

  it("a sensor shows its sparkline from the second tick on", async () => {
    await renderPanel();
    await emit("sim-tick", tick(22.5));
    expect(card("supply_temp").querySelector("svg")).toBeNull();
    await emit("sim-tick", tick(23.5));
    expect(card("supply_temp").querySelector("polyline")!.getAttribute("points")).toBe("0,30 200,2");
    expect(card("fan_status").querySelector("svg")).toBeNull(); // a binary sensor has none
  });

  it("failed set commands show nothing and break nothing", async () => {
    bridge.invoke.mockRejectedValue("Simulator not running");
    await renderPanel();
    await emit("sim-tick", tick(22.5));
    fireEvent.change(slider("COP"), { target: { value: "4.5" } });
    fireEvent.click(screen.getByRole("button", { name: /PumpCmd/ }));
    await act(async () => undefined);
    expect(callsOf("sim_set_value")).toHaveLength(1);
    expect(callsOf("sim_set_bool")).toHaveLength(1);
    expect(screen.getByText("Sim Device 4321", { exact: false })).toBeTruthy();
  });

  it.each([
    ["answered", null],
    ["failed", "Simulator not running"],
  ])("Stop with sim_stop %s: stops, then closes its own window", async (_what, error) => {
    const order: string[] = [];
    bridge.invoke.mockImplementation(async (name: string) => {
      order.push(name);
      if (error) throw error;
      return null;
    });
    bridge.close.mockImplementation(async () => order.push("close"));
    await renderPanel();
    fireEvent.click(screen.getByRole("button", { name: "Stop" }));
    await act(async () => undefined);
    expect(order).toEqual(["sim_stop", "close"]);
  });

  it("stops listening when it goes", async () => {
    const view = await renderPanel();
    expect(events.listeners()).toEqual({ "sim-tick": 1, "sim-written": 1 });
    view.unmount();
    expect(events.listeners()).toEqual({ "sim-tick": 0, "sim-written": 0 });
  });
});
