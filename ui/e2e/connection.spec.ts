import { ApplicationTag, ObjectType } from "@bacnet-js/client";
import { expect, test, type Page, type Request } from "@playwright/test";
import { createSocket } from "node:dgram";
import { Bacnet, fillConnection, open, shot } from "./helpers";

// Every exchange stays on loopback: the device listens on 127.0.0.1 and the form is always
// filled with it. Discovery is never run for real here: its answer is stubbed.

interface Device {
  port: number;
  writes: { type: number; instance: number; value: unknown }[];
  probes: number;
  close(): void;
}

/** A device on 127.0.0.1 that answers the connect probe after `answerDelayMs` and acks every write. */
function startDevice(port: number, instance: number, answerDelayMs = 0): Device {
  const client = new Bacnet({
    port,
    interface: "127.0.0.1",
    broadcastAddress: "127.255.255.255",
    reuseAddr: false,
    apduTimeout: 3000,
  });
  const device: Device = { port, writes: [], probes: 0, close: () => client.close() };
  const timers: NodeJS.Timeout[] = [];
  client.on("error", () => undefined);
  client.on("readProperty", (content) => {
    const sender = content.header?.sender;
    const { objectId, property } = content.payload;
    if (!sender || content.invokeId === undefined) return;
    device.probes += 1;
    const reply = () =>
      client.readPropertyResponse(sender, content.invokeId!, objectId, property, [
        { type: ApplicationTag.OBJECTIDENTIFIER, value: { type: ObjectType.DEVICE, instance } },
      ]);
    if (answerDelayMs > 0) timers.push(setTimeout(reply, answerDelayMs));
    else reply();
  });
  client.on("writeProperty", (content) => {
    const sender = content.header?.sender;
    if (!sender || content.invokeId === undefined) return;
    const { objectId, value } = content.payload;
    device.writes.push({ type: objectId.type, instance: objectId.instance, value: value.value[0]?.value });
    client.simpleAckResponse(sender, content.service!, content.invokeId);
  });
  device.close = () => {
    timers.forEach(clearTimeout);
    client.close();
  };
  return device;
}

async function freePort(): Promise<number> {
  const socket = createSocket("udp4");
  await new Promise<void>((resolve) => socket.bind(0, "127.0.0.1", resolve));
  const { port } = socket.address();
  await new Promise<void>((resolve) => socket.close(() => resolve()));
  return port;
}

const logMessages = (page: Page) => page.locator(".comm-log-msg");
const valueColumn = (page: Page) => page.locator(".tags-area tbody tr td:last-child");
const isInvoke = (name: string) => (r: Request) =>
  r.method() === "POST" && new URL(r.url()).pathname === `/invoke/${name}`;

async function writeFromTable(page: Page, name: string, type: string, value: string | null) {
  await page.locator(".tags-area tbody tr", { hasText: name }).click();
  const dialog = page.getByRole("dialog", { name: "Write value" });
  await expect(dialog).toContainText(name);
  await dialog.getByRole("combobox").selectOption(type);
  if (value !== null) await dialog.getByPlaceholder("Enter value").fill(value);
  await dialog.getByRole("button", { name: "Write" }).click();
  return dialog;
}

let device: Device | undefined;
test.afterEach(() => {
  device?.close();
  device = undefined;
});

test("tags table: a write while not connected is logged, sent, and refused once with Not connected", async ({
  page,
}) => {
  await open(page);
  await expect(page.locator(".tags-area tbody tr td:first-child")).toHaveText([
    "SupplyTemp",
    "ReturnTemp",
    "FanStatus",
    "Setpoint",
    "DamperCmd",
  ]);
  await expect(valueColumn(page)).toHaveText(["—", "—", "—", "—", "—"]);

  const written = page.waitForRequest(isInvoke("write_tag"));
  const read = page.waitForRequest(isInvoke("read_tags"));
  const dialog = await writeFromTable(page, "Setpoint", "float64", "21.5");
  expect((await written).postDataJSON()).toEqual({
    tag: { name: "Setpoint", object_type: "analogValue", object_instance: 1, property: "presentValue" },
    value: { Float64: 21.5 },
  });
  expect((await read).postDataJSON().tags).toHaveLength(5);
  await expect(dialog).toHaveCount(0);
  await expect(page.locator(".status-error")).toHaveText("Not connected");
  await expect(logMessages(page)).toHaveText(["Write 21.5 (float64) to Setpoint", "Not connected"]);

  // The same refusal again: a second tx line and no second error line.
  const again = page.waitForResponse((r) => isInvoke("read_tags")(r.request()));
  await writeFromTable(page, "FanStatus", "bool", null);
  await again;
  await expect(logMessages(page)).toHaveText([
    "Write 21.5 (float64) to Setpoint",
    "Not connected",
    "Write  (bool) to FanStatus",
  ]);
  await shot(page, "tags-not-connected");
});

test("tags table: a text that is no number is refused by the native side before it runs", async ({ page }) => {
  await open(page);
  const written = page.waitForRequest(isInvoke("write_tag"));
  await writeFromTable(page, "DamperCmd", "string", "open");
  expect((await written).postData()).toContain('"value":{"Float64":null}');
  // The refusal is the write's error; the read that follows then fails with its own text.
  await expect(logMessages(page)).toHaveText([
    "Write open (string) to DamperCmd",
    "invalid args `value` for command `write_tag`: invalid type: null, expected f64",
    "Not connected",
  ]);
  await expect(page.locator(".status-error")).toHaveText("Not connected");
  await shot(page, "tags-refused-value");
});

test("tags table: the read after a write fills the Value column", async ({ page }) => {
  await open(page);
  // The native side holds no client while the table shows; the write and its read are stubbed.
  await page.route("**/invoke/write_tag", (route) =>
    route.fulfill({ status: 200, contentType: "application/json", body: "null" }),
  );
  await page.route("**/invoke/read_tags", (route) =>
    route.fulfill({
      status: 200,
      contentType: "application/json",
      body: JSON.stringify([
        { Float64: 21.5 },
        { Float64: 24.25 },
        { Float64: null },
        { Float64: 22 },
        { Float64: 35 },
      ]),
    }),
  );
  await writeFromTable(page, "Setpoint", "float64", "22");
  await expect(valueColumn(page)).toHaveText(["21.5", "24.25", "—", "22", "35"]);
  await expect(page.locator(".status-error")).toHaveCount(0);
  await shot(page, "tags-values");
});

test("discovery dialog: a stubbed answer is listed and its loopback device connected from the dialog", async ({
  page,
}) => {
  const instance = 5100;
  device = startDevice(await freePort(), instance);
  await open(page);
  let release!: () => void;
  const answered = new Promise<void>((resolve) => (release = resolve));
  let discoverArgs: unknown;
  await page.route("**/invoke/discover", async (route) => {
    discoverArgs = route.request().postDataJSON();
    await answered;
    await route.fulfill({
      status: 200,
      contentType: "application/json",
      body: JSON.stringify([
        {
          device_instance: instance,
          ip: "127.0.0.1",
          port: device!.port,
          vendor_name: "ASHRAE",
          model_name: null,
          firmware_version: null,
          object_list_count: null,
        },
        {
          device_instance: 5101,
          ip: "127.0.0.2",
          port: 47808,
          vendor_name: null,
          model_name: null,
          firmware_version: null,
          object_list_count: null,
        },
      ]),
    });
  });

  await page.getByRole("button", { name: "Discover Devices" }).click();
  const dialog = page.getByRole("dialog", { name: "Discovered Devices" });
  await expect(dialog.getByRole("heading")).toHaveText("Discovered Devices (scanning…)");
  await expect(dialog.getByText("No devices found.")).toHaveCount(0);
  await shot(page, "discovery-scanning");
  expect(discoverArgs).toEqual({ timeoutSecs: 5 });
  release();

  await expect(dialog.getByRole("heading")).toHaveText("Discovered Devices");
  const rows = dialog.locator("tbody tr");
  await expect(rows).toHaveCount(2);
  await expect(rows.nth(0).locator("td")).toHaveText([
    String(instance),
    `127.0.0.1:${device.port}`,
    "ASHRAE",
    "Connect",
  ]);
  await expect(rows.nth(1).locator("td")).toHaveText(["5101", "127.0.0.2:47808", "—", "Connect"]);
  await expect(logMessages(page)).toHaveText(["Broadcasting Who-Is…", "Discovered 2 device(s)"]);
  await shot(page, "discovery-listed");

  await rows.nth(0).getByRole("button", { name: "Connect" }).click();
  await expect(dialog).toHaveCount(0);
  await expect(page.locator(".status-bar")).toContainText(`127.0.0.1:${device.port}`);
  await expect(page.getByLabel("IP Address")).toHaveValue("127.0.0.1");
  await expect(page.getByLabel("Port")).toHaveValue(String(device.port));
  await expect(page.getByLabel("Device ID")).toHaveValue(String(instance));
  await shot(page, "discovery-connected");
  await page.locator(".title-bar").getByRole("button", { name: "Disconnect" }).click();
  await expect(page.locator(".status-bar")).toContainText("Disconnected");
});

test("discovery dialog: a failed discovery is logged and shows No devices found.", async ({ page }) => {
  await open(page);
  await page.route("**/invoke/discover", (route) =>
    route.fulfill({
      status: 400,
      contentType: "application/json",
      body: JSON.stringify({ error: "Connection failed: Socket bind: denied" }),
    }),
  );
  await page.getByRole("button", { name: "Discover Devices" }).click();
  const dialog = page.getByRole("dialog", { name: "Discovered Devices" });
  await expect(dialog.getByText("No devices found.")).toBeVisible();
  await expect(logMessages(page)).toHaveText([
    "Broadcasting Who-Is…",
    "Discovery failed: Connection failed: Socket bind: denied",
  ]);
  await shot(page, "discovery-failed");
  await page.getByTestId("discovery-backdrop").click({ position: { x: 5, y: 5 } });
  await expect(dialog).toHaveCount(0);
});

test("cancel: a connect that succeeds after the cancel is disconnected, so table writes reach no device", async ({
  page,
}) => {
  const instance = 5200;
  device = startDevice(await freePort(), instance, 1_500);
  await open(page);
  await fillConnection(page, device.port, instance);
  const disconnected = page.waitForRequest(isInvoke("disconnect"), { timeout: 10_000 });
  const connected = page.waitForResponse((r) => isInvoke("connect")(r.request()), { timeout: 10_000 });
  await page.getByRole("button", { name: "Connect", exact: true }).click();
  await page.getByRole("button", { name: "Cancel connection" }).click();
  await expect(page.getByRole("button", { name: "Connect", exact: true })).toBeVisible({ timeout: 500 });

  expect((await connected).status()).toBe(200); // the device answered late: the native side connected
  await disconnected;
  await expect(logMessages(page).last()).toHaveText(
    `Connection cancelled: 127.0.0.1:${device.port} (device ${instance}) answered late and was disconnected`,
  );
  await expect(page.locator(".status-bar")).toContainText("Disconnected");
  await expect(page.locator(".status-error")).toHaveCount(0);
  expect(device.probes).toBe(1);

  await writeFromTable(page, "Setpoint", "float64", "30");
  await expect(page.locator(".status-error")).toHaveText("Not connected");
  expect(device.writes).toEqual([]);
  await shot(page, "cancel-late-success");
});

test("cancel: a late failure adds the connect action's line and changes nothing else", async ({ page }) => {
  // A bound port that never answers: the probe fails 3 s after the cancel.
  const silent = createSocket("udp4");
  await new Promise<void>((resolve) => silent.bind(0, "127.0.0.1", resolve));
  try {
    const port = silent.address().port;
    await open(page);
    await fillConnection(page, port, 79);
    await page.getByRole("button", { name: "Connect", exact: true }).click();
    await page.getByRole("button", { name: "Cancel connection" }).click();
    await expect(logMessages(page).last()).toHaveText(
      `Connection failed: No BACnet response from 127.0.0.1:${port} (device 79) within 3s: Timeout: BACnet confirmed request timeout for 127.0.0.1:${port}`,
      { timeout: 10_000 },
    );
    await expect(page.locator(".status-error")).toHaveCount(0);
    await expect(page.getByRole("button", { name: "Connect", exact: true })).toBeEnabled();
    await shot(page, "cancel-late-failure");
  } finally {
    silent.close();
  }
});
