import { describe, expect, it } from "vitest";
import {
  initialMainWindow,
  mainWindowReducer,
  type MainDialog,
  type MainWindowAction,
  type MainWindowState,
} from "./mainWindowState";

const device = { ip: "127.0.0.1", port: 47808, device_id: 100 };
const run = (from: MainWindowState, ...actions: MainWindowAction[]) => actions.reduce(mainWindowReducer, from);

describe("mainWindowReducer", () => {
  it("connecting and disconnecting return the main area to the browser; the tab stays", () => {
    const onAlarms = run(initialMainWindow, { type: "tabChosen", tab: "data" }, { type: "viewChosen", view: "alarms" });
    const connected = run(onAlarms, { type: "connected", device });
    expect([connected.view, connected.connectedDevice, connected.tab]).toEqual(["browse", device, "data"]);
    const disconnected = run(connected, { type: "viewChosen", view: "alarms" }, { type: "disconnected" });
    expect([disconnected.view, disconnected.connectedDevice, disconnected.tab]).toEqual(["browse", null, "data"]);
  });

  const allOpen = run(
    initialMainWindow,
    { type: "aboutOpened" },
    { type: "writeOpened", target: "Setpoint" },
    { type: "trendLogOpened", instance: 3 },
    { type: "scheduleOpened", instance: 4 },
  );
  it.each<[MainDialog, Partial<MainWindowState>]>([
    ["about", { aboutOpen: false }],
    ["write", { writeTarget: null }],
    ["trendLog", { trendLogInstance: null }],
    ["schedule", { scheduleInstance: null }],
  ])("closing %s empties only its own holder", (dialog, emptied) => {
    expect(run(allOpen, { type: "closed", dialog })).toEqual({ ...allOpen, ...emptied });
  });
});
