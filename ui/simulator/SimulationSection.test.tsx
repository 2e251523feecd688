import { act, cleanup, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { SimSnapshot } from "../bridge/types";
import { eventHub } from "../testing/eventHub";
import { fakeNative } from "../testing/fakeNative";
import { loadLazyViews } from "../testing/lazyViews";
import { pendingCalls } from "../testing/pendingCalls";
import { MainWindow } from "../shell/MainWindow";
import { SimulationTemplates, templateToPoints } from "./templates";
import { startRefusal } from "./useSimulation";

const bridge = fakeNative();
const render = bridge.render;

let native: ReturnType<typeof pendingCalls>;
let events: ReturnType<typeof eventHub>;
const answer = (name: string, value: unknown = null) => native.answer(name, value);
const fail = (name: string, text: string) => native.fail(name, text);
const emit = (event: string, payload: unknown) => events.emit(event, payload);
const { callsOf } = bridge;
const logLines = () =>
  Array.from(document.querySelectorAll(".comm-log-line")).map(
    (l) =>
      `${l.querySelector(".comm-log-dir")?.textContent ?? ""} ${l.querySelector(".comm-log-msg")?.textContent ?? ""}`,
  );
const tableRows = () =>
  Array.from(document.querySelectorAll(".tags-area tbody tr")).map((r) =>
    Array.from(r.children).map((c) => c.textContent),
  );

// The views that load on first use draw at once, as in a page whose chunks have come.
beforeAll(loadLazyViews);

beforeEach(() => {
  native = pendingCalls();
  events = eventHub();
  bridge.invoke.mockReset();
  bridge.invoke.mockImplementation(native.call);
  bridge.listen.mockImplementation(events.listen);
  bridge.check.mockResolvedValue(null);
  Object.defineProperty(window, "innerWidth", { configurable: true, value: 1280 });
});
afterEach(cleanup);

const section = () => within(screen.getByRole("heading", { name: "Simulation" }).closest("section")!);
const choose = (value: string) => fireEvent.change(section().getByRole("combobox"), { target: { value } });
const field = (label: string) => section().getByLabelText(label) as HTMLInputElement;

function vavTick(port: number): SimSnapshot {
  const points = templateToPoints(SimulationTemplates.vav).map((p, i) => ({
    key: p.key,
    label: p.label,
    object_type: p.object_type,
    object_instance: p.object_instance,
    unit: p.unit ?? null,
    value: i,
    display: `${i}.0 ${p.unit ?? ""}`,
    writable: p.writable ?? false,
    kind: p.is_bool ? ("bool" as const) : ("analog" as const),
    decimals: p.decimals ?? 0,
    min: p.min ?? null,
    max: p.max ?? null,
  }));
  return { device_id: 100, port, running: true, points };
}

async function startVav(port = 47808) {
  render(<MainWindow />);
  await act(async () => undefined);
  choose("vav");
  fireEvent.click(section().getByRole("button", { name: "Start Simulation" }));
  await answer("sim_start", { device_id: 100, port });
}

describe("simulation section", () => {
  it("offers the three templates; the description and fields show once one is chosen", async () => {
    render(<MainWindow />);
    const options = Array.from(section().getByRole("combobox").querySelectorAll("option")).map((o) => [
      o.value,
      o.textContent,
    ]);
    expect(options).toEqual([
      ["", "Select template…"],
      ["ahu", "AHU-1 (Air Handling Unit)"],
      ["chiller", "Chiller-1 (Centrifugal)"],
      ["vav", "VAV-101 (Variable Air Volume)"],
    ]);
    expect(section().queryByText("Start Simulation")).toBeNull();
    choose("chiller");
    expect(section().getByText("Centrifugal chiller with chilled/condenser water, compressor")).toBeTruthy();
    expect([field("Device ID").value, field("UDP Port").value]).toEqual(["100", "47808"]);
    choose("");
    expect(section().queryByLabelText("Device ID")).toBeNull();
    expect(callsOf("sim_start")).toEqual([]);
  });

  it("starts the template with the fields' numbers, logs it, opens the panel and shows the taken port", async () => {
    render(<MainWindow />);
    choose("ahu");
    fireEvent.change(field("Device ID"), { target: { value: "2001" } });
    fireEvent.change(field("UDP Port"), { target: { value: "47809" } });
    fireEvent.click(section().getByRole("button", { name: "Start Simulation" }));
    expect(callsOf("sim_start")).toEqual([
      { points: templateToPoints(SimulationTemplates.ahu), deviceId: 2001, port: 47809 },
    ]);
    expect(callsOf("open_device_panel")).toEqual([]); // only once started
    await answer("sim_start", { device_id: 2001, port: 51234 });
    expect(callsOf("open_device_panel")).toHaveLength(1);
    await answer("open_device_panel");

    expect(logLines()).toEqual(["── Simulation started: AHU-1 (Air Handling Unit) (device 2001, UDP 51234)"]);
    expect(section().queryByText("Start Simulation")).toBeNull();
    expect(section().getByText(":51234").className).toBe("sim-listening-port");
    expect(section().getByText(/Listening on UDP/).textContent).toBe(
      "Listening on UDP :51234Discover from YABE with Who-Is.",
    );
    expect([field("Device ID").disabled, field("UDP Port").disabled]).toEqual([true, true]);
  });

  it("while running the tags table shows the template's points, dashes until the first tick, then its texts", async () => {
    await startVav();
    await answer("open_device_panel");
    const vav = SimulationTemplates.vav.points;
    expect(tableRows()).toEqual(
      vav.map((p) => [p.label, p.object_type, String(p.object_instance), "presentValue", "—"]),
    );
    await emit("sim-tick", vavTick(50001));
    expect(tableRows().map((r) => r[4])).toEqual(vav.map((p, i) => `${i}.0 ${p.unit ?? ""}`));
    expect(section().getByText(":50001")).toBeTruthy();
  });

  it("Stop Simulation stops, logs and gives back the connection's rows; a failed stop changes nothing of that", async () => {
    await startVav();
    await answer("open_device_panel");
    fireEvent.click(section().getByRole("button", { name: "Stop Simulation" }));
    expect(callsOf("sim_stop")).toHaveLength(1);
    await fail("sim_stop", "whatever");
    expect(section().getByRole("button", { name: "Start Simulation" })).toBeTruthy();
    expect(tableRows().map((r) => r[0])).toEqual(["SupplyTemp", "ReturnTemp", "FanStatus", "Setpoint", "DamperCmd"]);
    expect(logLines().slice(1)).toEqual(["── Simulation stopped"]);
    expect(field("Device ID").disabled).toBe(false);
  });

  it("Open Control Panel calls open_device_panel and logs its failure", async () => {
    await startVav();
    await fail("open_device_panel", "create window: no display");
    fireEvent.click(section().getByRole("button", { name: "Open Control Panel" }));
    await fail("open_device_panel", "create window: again");
    expect(logLines().slice(1)).toEqual([
      "✗ Failed to open control panel: create window: no display",
      "✗ Failed to open control panel: create window: again",
    ]);
  });

  it("a failed start logs its text, stays not running and opens no panel", async () => {
    render(<MainWindow />);
    choose("vav");
    fireEvent.click(section().getByRole("button", { name: "Start Simulation" }));
    await fail("sim_start", "Sim socket bind: Permission denied");
    expect(logLines()).toEqual(["✗ Simulation start failed: Sim socket bind: Permission denied"]);
    expect(section().getByRole("button", { name: "Start Simulation" })).toBeTruthy();
    expect(callsOf("open_device_panel")).toEqual([]);
  });

  it("another template while running: not running, the connection's rows, the device is not stopped", async () => {
    await startVav();
    await answer("open_device_panel");
    await emit("sim-tick", vavTick(47808));
    choose("ahu");
    expect(section().getByRole("button", { name: "Start Simulation" })).toBeTruthy();
    expect(tableRows()[0][0]).toBe("SupplyTemp");
    expect(callsOf("sim_stop")).toEqual([]);
  });

  it("a start answered after the template changed is logged but leaves the section as it is", async () => {
    render(<MainWindow />);
    choose("vav");
    fireEvent.click(section().getByRole("button", { name: "Start Simulation" }));
    choose("chiller");
    await answer("sim_start", { device_id: 100, port: 47808 });
    expect(logLines()).toEqual(["── Simulation started: VAV-101 (Variable Air Volume) (device 100, UDP 47808)"]);
    expect(section().getByRole("button", { name: "Start Simulation" })).toBeTruthy();
    expect(callsOf("open_device_panel")).toEqual([]);
  });

  it.each([
    [
      "a device id above 4194303",
      "4194304",
      "47808",
      "Device ID must be a whole number from 0 to 4194303, not 4194304",
    ],
    ["a negative device id", "-1", "47808", "Device ID must be a whole number from 0 to 4194303, not -1"],
    ["a fractional device id", "1.5", "47808", "Device ID must be a whole number from 0 to 4194303, not 1.5"],
    ["a port above 65535", "100", "65536", "UDP Port must be a whole number from 0 to 65535, not 65536"],
    ["a negative port", "100", "-5", "UDP Port must be a whole number from 0 to 65535, not -5"],
  ])("refuses %s with a line and sends nothing", async (_what, deviceId, port, text) => {
    render(<MainWindow />);
    choose("ahu");
    fireEvent.change(field("Device ID"), { target: { value: deviceId } });
    fireEvent.change(field("UDP Port"), { target: { value: port } });
    fireEvent.click(section().getByRole("button", { name: "Start Simulation" }));
    expect(callsOf("sim_start")).toEqual([]);
    expect(logLines()).toEqual([`✗ Simulation start failed: ${text}`]);
  });
});

describe("startRefusal", () => {
  it.each([
    [0, 0],
    [4194303, 65535],
    [100, 47808],
  ])("sends device %i on port %i", (deviceId, port) => {
    expect(startRefusal(deviceId, port)).toBeNull();
  });

  it("names the device id first when both are wrong, and refuses NaN", () => {
    expect(startRefusal(NaN, 70000)).toBe("Device ID must be a whole number from 0 to 4194303, not NaN");
    expect(startRefusal(1, NaN)).toBe("UDP Port must be a whole number from 0 to 65535, not NaN");
  });
});
