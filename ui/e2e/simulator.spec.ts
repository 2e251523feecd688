import { ObjectType, PropertyIdentifier } from "@bacnet-js/client";
import { expect, test, type Page } from "@playwright/test";
import { createSocket, type Socket } from "node:dgram";
import { SimulationTemplates, TemplateKeys, templateToPoints, type TemplateKey } from "../simulator/templates";
import { Bacnet, base, fillConnection, open, shot } from "./helpers";
import { freePort } from "./loopbackDevice";

// The simulated device binds the port it is given on all interfaces; every test gives it a
// port of its own (an ephemeral one, or one this test holds so that it falls back), never the
// default 47808. All traffic to it comes from this machine over 127.0.0.1.

const simSection = (page: Page) =>
  page.locator("section", { has: page.getByRole("heading", { name: "Simulation", exact: true }) });
const logMessages = (page: Page) => page.locator(".comm-log-msg");
const tagRows = (page: Page) => page.locator(".tags-area tbody tr");
const card = (panel: Page, key: string) => panel.locator(`[data-key="${key}"]`);

/** A UDP port held on 127.0.0.1 for as long as the test runs, so the device cannot have it. */
async function heldPort(): Promise<{ port: number; socket: Socket }> {
  const socket = createSocket("udp4");
  await new Promise<void>((resolve) => socket.bind(0, "127.0.0.1", resolve));
  return { port: socket.address().port, socket };
}

async function startFromSection(page: Page, templateName: string, deviceId: number, port: number): Promise<number> {
  const section = simSection(page);
  await section.getByRole("combobox").selectOption({ label: templateName });
  await section.getByLabel("Device ID").fill(String(deviceId));
  await section.getByLabel("UDP Port").fill(String(port));
  await section.getByRole("button", { name: "Start Simulation" }).click();
  const started = logMessages(page).filter({
    hasText: `Simulation started: ${templateName} (device ${deviceId}, UDP `,
  });
  await expect(started).toHaveCount(1);
  const listening = Number(/UDP (\d+)\)$/.exec((await started.textContent()) ?? "")?.[1]);
  expect(listening).toBeGreaterThan(0);
  await expect(section.locator(".sim-listening")).toHaveText(
    `Listening on UDP :${listening}Discover from YABE with Who-Is.`,
  );
  return listening;
}

async function openPanel(page: Page): Promise<Page> {
  const panel = await page.context().newPage();
  await panel.setViewportSize({ width: 460, height: 720 });
  await panel.goto(`${base()}/index.html#/sim`);
  return panel;
}

const invoke = (page: Page, name: string, data: object = {}) => page.request.post(`${base()}/invoke/${name}`, { data });

test.afterEach(async ({ page }) => {
  await invoke(page, "sim_stop");
});

const templates = [
  {
    key: "ahu",
    name: "AHU-1 (Air Handling Unit)",
    points: 9,
    slider: "TempSetpoint",
    sliderKey: "setpoint",
    to: "25.5",
    shows: "25.5 °C",
    sensor: "supply_temp",
  },
  {
    key: "chiller",
    name: "Chiller-1 (Centrifugal)",
    points: 9,
    slider: "COP",
    sliderKey: "cop",
    to: "4.5",
    shows: "4.50",
    sensor: "chw_supply",
  },
  {
    key: "vav",
    name: "VAV-101 (Variable Air Volume)",
    points: 7,
    slider: "DamperPosition",
    sliderKey: "damper",
    to: "62.5",
    shows: "62.5 %",
    sensor: "zone_temp",
  },
];

for (const t of templates) {
  test(`${t.key}: start on a taken port, see the points, drive a slider in the control panel`, async ({ page }) => {
    const held = await heldPort();
    try {
      await open(page);
      const deviceId = 3100 + templates.indexOf(t);
      const port = await startFromSection(page, t.name, deviceId, held.port);
      expect(port).not.toBe(held.port);

      // The tags table shows the template's points and, from the first tick, their texts.
      await expect(tagRows(page)).toHaveCount(t.points);
      await expect(tagRows(page).locator("td:last-child").filter({ hasText: "—" })).toHaveCount(0);
      await expect(tagRows(page).filter({ hasText: t.slider })).toHaveCount(1);

      const panel = await openPanel(page);
      await expect(panel.getByRole("heading", { level: 1 })).toHaveText(`Sim Device ${deviceId}`);
      await expect(panel.getByText(`BACnet/IP · listening :${port}`)).toBeVisible();
      await expect(panel.locator(".device-panel-footer")).toHaveText(`Connect from YABE → : ${port}${t.points} points`);
      await expect(panel.getByRole("heading", { level: 2 })).toHaveText(["Sensors", "Setpoints & Commands"]);

      // The sensors' history grows one value per tick: the line shows from the second.
      await expect(card(panel, t.sensor).locator("polyline")).toHaveCount(1, { timeout: 5_000 });

      await panel.getByRole("slider", { name: t.slider }).fill(t.to);
      await expect(card(panel, t.sliderKey)).toHaveClass(/flash/);
      await expect(card(panel, t.sliderKey).locator(".device-panel-setpoint-display")).toHaveText(t.shows);
      await expect(card(panel, t.sliderKey)).not.toHaveClass(/flash/, { timeout: 2_000 });
      await expect(tagRows(page).filter({ hasText: t.slider }).locator("td:last-child")).toHaveText(t.shows);
      await shot(panel, `sim-panel-${t.key}`);
      await shot(page, `sim-main-${t.key}`);

      await simSection(page).getByRole("button", { name: "Stop Simulation" }).click();
      await expect(logMessages(page).last()).toHaveText("Simulation stopped");
      await expect(tagRows(page).locator("td:first-child")).toHaveText([
        "SupplyTemp",
        "ReturnTemp",
        "FanStatus",
        "Setpoint",
        "DamperCmd",
      ]);
      await panel.close();
    } finally {
      held.socket.close();
    }
  });
}

// sim_start refuses points that cannot be one device (one object, key or label twice, an empty
// label, an object type no point can have); every template the page offers is one. Tools keep a
// device's objects by its Database_Revision: each template under one device id answers its own,
// the same one again.
test("every template starts as one device, with a Database_Revision of its own", async ({ page }) => {
  const deviceId = 3400;
  const client = new Bacnet({
    port: await freePort(),
    interface: "127.0.0.1",
    broadcastAddress: "127.255.255.255",
    reuseAddr: false,
    apduTimeout: 2000,
  });
  client.on("error", () => undefined);
  const revisionOf = async (key: TemplateKey) => {
    const points = templateToPoints(SimulationTemplates[key]);
    const started = await invoke(page, "sim_start", { points, deviceId, port: 0 });
    expect(started.ok(), `${key}: ${await started.text()}`).toBe(true);
    const { port } = (await started.json()) as { port: number };
    const read = await client.readProperty(
      { address: `127.0.0.1:${port}` },
      { type: ObjectType.DEVICE, instance: deviceId },
      PropertyIdentifier.DATABASE_REVISION,
    );
    return read.values[0].value as number;
  };
  try {
    const revisions: number[] = [];
    for (const key of TemplateKeys) revisions.push(await revisionOf(key));
    expect(new Set(revisions).size).toBe(TemplateKeys.length);
    expect(await revisionOf(TemplateKeys[0])).toBe(revisions[0]);
  } finally {
    client.close();
  }
});

test("the page refuses a device id the device could not announce, and sends nothing", async ({ page }) => {
  await open(page);
  const section = simSection(page);
  await section.getByRole("combobox").selectOption({ label: "AHU-1 (Air Handling Unit)" });
  await section.getByLabel("Device ID").fill("4194304");
  const sent: string[] = [];
  page.on("request", (r) => sent.push(new URL(r.url()).pathname));
  await section.getByRole("button", { name: "Start Simulation" }).click();
  await expect(logMessages(page)).toHaveText([
    "Simulation start failed: Device ID must be a whole number from 0 to 4194303, not 4194304",
  ]);
  expect(sent.filter((p) => p === "/invoke/sim_start")).toEqual([]);
});

test("switches of a device's own writable binary points", async ({ page }) => {
  const points = [
    {
      key: "oat",
      label: "OutsideAir",
      object_type: "analogInput",
      object_instance: 1,
      base: 12,
      decimals: 1,
      unit: "°C",
    },
    {
      key: "pump",
      label: "PumpCmd",
      object_type: "binaryValue",
      object_instance: 1,
      base: 0,
      is_bool: true,
      writable: true,
    },
    {
      key: "valve",
      label: "ValveCmd",
      object_type: "binaryOutput",
      object_instance: 2,
      base: 1,
      is_bool: true,
      writable: true,
    },
  ];
  const started = await invoke(page, "sim_start", { points, deviceId: 3200, port: 0 });
  expect(started.ok()).toBe(true);
  const panel = await openPanel(page);
  await expect(panel.getByRole("heading", { level: 2 })).toHaveText(["Sensors", "Digital Outputs"]);
  const pump = panel.getByRole("button", { name: /PumpCmd/ });
  const valve = panel.getByRole("button", { name: /ValveCmd/ });
  await expect(pump.locator(".device-panel-pill")).toHaveText("OFF");
  await expect(valve.locator(".device-panel-pill")).toHaveText("ON");

  await pump.click();
  await expect(pump).toHaveClass(/flash/);
  await expect(pump.locator(".device-panel-pill")).toHaveText("ON");
  await expect(pump).toHaveClass(/active/);
  await shot(panel, "sim-panel-switches");
  await valve.click();
  await expect(valve.locator(".device-panel-pill")).toHaveText("OFF");
  await expect(valve).not.toHaveClass(/active/);
  await expect(pump).not.toHaveClass(/flash/, { timeout: 2_000 });
  await panel.close();
});

test("the main window connects to the simulated device, browses it, reads and writes a setpoint", async ({ page }) => {
  const deviceId = 3300;
  await open(page);
  const port = await startFromSection(page, "AHU-1 (Air Handling Unit)", deviceId, 0);
  const panel = await openPanel(page);
  const setpoint = card(panel, "setpoint").locator(".device-panel-setpoint-display");
  await expect(setpoint).toHaveText("23.0 °C");

  await fillConnection(page, port, deviceId);
  await page.getByRole("button", { name: "Connect", exact: true }).click();
  await expect(page.locator(".status-bar")).toContainText(`Connected127.0.0.1:${port}`);

  await page.getByRole("button", { name: "Browse Objects" }).click();
  await expect(page.locator(".object-group-name")).toHaveText(["Analog Input", "Binary Input", "Analog Value"]);
  await expect(page.locator(".object-group-count")).toHaveText(["5", "2", "2"]);
  await page.getByText("Analog Value", { exact: true }).click();
  await page.locator('.object-row[data-key="analogValue:1"]').click();
  const inspector = page.locator(".object-inspector-pane");
  const row = (name: string) =>
    inspector.locator("tr.property-inspector-row", {
      has: page.locator(".property-inspector-name", { hasText: new RegExp(`^${name}$`) }),
    });
  await expect(row("Object Name").locator(".property-inspector-value")).toHaveText("TempSetpoint");
  await expect(row("Present Value").locator(".property-inspector-value")).toContainText("23");

  // The panel moves the setpoint; the main window's write puts its shown value back.
  await panel.getByRole("slider", { name: "TempSetpoint" }).fill("26");
  await expect(setpoint).toHaveText("26.0 °C");
  await expect(card(panel, "setpoint")).not.toHaveClass(/flash/, { timeout: 2_000 });
  await row("Present Value").hover();
  await page.getByTitle("Write presentValue").click();
  await expect(card(panel, "setpoint")).toHaveClass(/flash/);
  // A peer's write shows from the next tick on.
  await expect(setpoint).toHaveText("23.0 °C", { timeout: 3_000 });
  await shot(panel, "sim-panel-written");
  await shot(page, "sim-main-connected");

  await page.locator(".title-bar").getByRole("button", { name: "Disconnect" }).click();
  await expect(page.locator(".status-bar")).toContainText("Disconnected");
  await panel.close();
});
