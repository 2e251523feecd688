import { ApplicationTag, ObjectType, PropertyIdentifier } from "@bacnet-js/client";
import { expect, test, type Page } from "@playwright/test";
import { fillConnection, open, shot } from "./helpers";
import {
  bool,
  enm,
  freePort,
  keyOf,
  oid,
  real,
  serveObjects,
  silentPort,
  str,
  uns,
  type AppValue,
  type LoopbackDevice,
  type ObjectProps,
} from "./loopbackDevice";

// Every exchange stays on loopback: the device, and the silent port of the failure cases,
// listen on 127.0.0.1; the form is always filled, never left at its default address.

const DeviceInstance = 4321;

const P = PropertyIdentifier;

function analog(name: string, pv: number, units: number): ObjectProps {
  return new Map<number, AppValue[]>([
    [P.OBJECT_NAME, str(name)],
    [P.DESCRIPTION, str(`${name} point`)],
    [P.PRESENT_VALUE, real(pv)],
    [P.STATUS_FLAGS, [{ type: ApplicationTag.BIT_STRING, value: { bitsUsed: 4, value: [0] } }]],
    [P.UNITS, enm(units)],
    [P.RELIABILITY, enm(0)],
    [P.OUT_OF_SERVICE, bool(false)],
    [P.EVENT_STATE, enm(0)],
  ]);
}

/** The device of these tests: a few points of each kind and a Device object. */
function startLoopbackDevice(port: number, instance: number): LoopbackDevice {
  const objects = new Map<string, ObjectProps>();
  objects.set(keyOf(ObjectType.ANALOG_VALUE, 1), analog("Zone Temp", 21.5, 62));
  objects.set(keyOf(ObjectType.ANALOG_OUTPUT, 2), analog("Damper", 42, 98));
  objects.set(keyOf(ObjectType.ANALOG_INPUT, 5), analog("Outside Air", 8.25, 62));
  objects.set(
    keyOf(ObjectType.BINARY_VALUE, 3),
    new Map([
      [P.OBJECT_NAME, str("Pump Enable")],
      [P.PRESENT_VALUE, enm(1)],
      [P.OUT_OF_SERVICE, bool(false)],
    ]),
  );
  const list: AppValue[] = [
    oid(ObjectType.DEVICE, instance),
    oid(ObjectType.BINARY_VALUE, 3),
    oid(ObjectType.ANALOG_VALUE, 1),
    oid(ObjectType.ANALOG_OUTPUT, 2),
    oid(ObjectType.ANALOG_INPUT, 5),
  ];
  objects.set(
    keyOf(ObjectType.DEVICE, instance),
    new Map<number, AppValue[]>([
      [P.OBJECT_IDENTIFIER, [oid(ObjectType.DEVICE, instance)]],
      [P.OBJECT_NAME, str("E2E Plant")],
      [P.VENDOR_NAME, str("Loopback Labs")],
      [P.VENDOR_IDENTIFIER, uns(999)],
      [P.MODEL_NAME, str("LB-1")],
      [P.FIRMWARE_REVISION, str("1.2.3")],
      [P.APPLICATION_SOFTWARE_VERSION, str("4.5")],
      [P.DESCRIPTION, str("Test device")],
      [P.LOCATION, str("Loopback")],
      [P.PROTOCOL_VERSION, uns(1)],
      [P.PROTOCOL_REVISION, uns(14)],
      [P.MAX_APDU_LENGTH_ACCEPTED, uns(1476)],
      [P.SEGMENTATION_SUPPORTED, enm(3)],
      [P.APDU_TIMEOUT, uns(3000)],
      [P.NUMBER_OF_APDU_RETRIES, uns(3)],
      [P.SYSTEM_STATUS, enm(0)],
      [P.DATABASE_REVISION, uns(7)],
      [P.OBJECT_LIST, list],
    ]),
  );

  return serveObjects(port, instance, objects);
}

const inspector = (page: Page) => page.locator(".object-inspector-pane");
const propertyRow = (page: Page, name: string) =>
  inspector(page).locator("tr.property-inspector-row", {
    has: page.locator(".property-inspector-name", { hasText: new RegExp(`^${name}$`) }),
  });
const field = (page: Page, label: string) =>
  page
    .locator(".inspector-field", { has: page.locator(".inspector-field-label", { hasText: new RegExp(`^${label}$`) }) })
    .locator(".inspector-field-value");

let device: LoopbackDevice | undefined;
test.afterEach(() => {
  device?.close();
  device = undefined;
});

test("connect, browse, read and write a property, inspect the device, disconnect", async ({ page }) => {
  device = startLoopbackDevice(await freePort(), DeviceInstance);
  await open(page);
  await fillConnection(page, device.port, DeviceInstance);
  await page.getByRole("button", { name: "Connect", exact: true }).click();
  await expect(page.locator(".status-bar")).toContainText("Connected");
  await expect(page.locator(".status-bar")).toContainText(`127.0.0.1:${device.port}`);

  // Nothing is listed until the user browses.
  await expect(page.getByText("No objects loaded")).toBeVisible();
  await page.getByRole("button", { name: "Browse Objects" }).click();
  const groups = page.locator(".object-group-head");
  await expect(groups).toHaveCount(4);
  await expect(groups.locator(".object-group-name")).toHaveText([
    "Binary Value",
    "Analog Value",
    "Analog Output",
    "Analog Input",
  ]);
  await expect(groups.locator(".object-group-count")).toHaveText(["1", "1", "1", "1"]);
  await expect(page.locator(".object-row")).toHaveCount(0);

  await page.getByText("Analog Output", { exact: true }).click();
  await page.getByText("Analog Output 2", { exact: true }).click();
  await expect(inspector(page).locator(".property-inspector-title")).toHaveText("Analog Output #2");
  await expect(inspector(page).locator(".property-inspector-count")).toHaveText("12 properties");
  await expect(propertyRow(page, "Present Value").locator(".property-inspector-value")).toHaveText("42 %");
  await expect(propertyRow(page, "Units").locator(".property-inspector-value")).toHaveText("Percent");
  await expect(propertyRow(page, "Object Name").locator(".property-inspector-value")).toHaveText("Damper");
  await expect(propertyRow(page, "High Limit").locator(".property-inspector-value")).toHaveText("—");
  await expect(page.locator(".comm-log-line")).toHaveCount(0); // the log is hidden while connected
  await shot(page, "browser-selected");

  // The pencil writes the shown value back and reads the object again, here over a value
  // that changed on the device meanwhile.
  const readsBefore = device.reads.get(`${ObjectType.ANALOG_OUTPUT}:2`) ?? 0;
  device.setPresentValue(ObjectType.ANALOG_OUTPUT, 2, 60);
  const pencil = page.getByTitle("Write presentValue");
  await expect(pencil).toHaveCSS("opacity", "0");
  await propertyRow(page, "Present Value").hover();
  await expect(pencil).toHaveCSS("opacity", "1");
  await shot(page, "browser-pencil");
  await pencil.click();
  await expect.poll(() => device!.writes.length).toBe(1);
  expect(device.writes[0]).toEqual({
    type: ObjectType.ANALOG_OUTPUT,
    instance: 2,
    property: PropertyIdentifier.PRESENT_VALUE,
    value: 42,
  });
  await expect.poll(() => device!.reads.get(`${ObjectType.ANALOG_OUTPUT}:2`)).toBe(readsBefore + 1);
  await expect(propertyRow(page, "Present Value").locator(".property-inspector-value")).toHaveText("42 %");
  await expect(page.locator(".object-tree-error")).toHaveCount(0);

  // A changed value shows on the next selection.
  device.setPresentValue(ObjectType.ANALOG_OUTPUT, 2, 55.5);
  await page.getByText("Analog Output 2", { exact: true }).click();
  await expect(propertyRow(page, "Present Value").locator(".property-inspector-value")).toHaveText("55.5 %");

  // A read-only type has no pencil; the trend button does not select its row.
  await page.getByText("Analog Input", { exact: true }).click();
  await page.getByText("Analog Input 5", { exact: true }).click();
  await expect(propertyRow(page, "Present Value").locator(".property-inspector-value")).toHaveText("8.25 °C");
  await expect(inspector(page).locator(".property-inspector-edit")).toHaveCount(0);
  await page.getByText("Binary Value", { exact: true }).click();
  await page.locator('.object-row[data-key="binaryValue:3"]').getByRole("button").click();
  await expect(inspector(page).locator(".property-inspector-title")).toHaveText("Analog Input #5");

  await page.getByRole("button", { name: "Inspect Device" }).click();
  await expect(page.locator(".device-card-heading")).toHaveText("E2E Plant");
  await expect(page.locator(".device-card-title")).toHaveText(["Identity", "Protocol", "Status"]);
  await expect(field(page, "Vendor")).toHaveText("Loopback Labs (999)");
  await expect(field(page, "Model")).toHaveText("LB-1");
  await expect(field(page, "Firmware")).toHaveText("1.2.3");
  await expect(field(page, "App Software")).toHaveText("4.5");
  await expect(field(page, "Protocol")).toHaveText("1.14");
  await expect(field(page, "Max APDU")).toHaveText("1476");
  await expect(field(page, "APDU Timeout")).toHaveText("3000 ms");
  await expect(field(page, "Retries")).toHaveText("3");
  await expect(field(page, "Location")).toHaveText("Loopback");
  await expect(field(page, "Object Count")).toHaveText("—");
  await expect(field(page, "Database Rev")).toHaveText("7");
  // The device has no clock: the property's error shows as its text.
  await expect(field(page, "Local Time")).toHaveText("Error(2, 32)");
  await shot(page, "device-inspector");

  await page.locator(".title-bar").getByRole("button", { name: "Disconnect" }).click();
  await expect(page.locator(".status-bar")).toContainText("Disconnected");
  await expect(page.locator(".object-browser")).toHaveCount(0);
  await expect(page.getByRole("button", { name: "Connect", exact: true })).toBeVisible();
  await expect(page.locator(".comm-log-msg", { hasText: "Selected analogOutput:2" }).first()).toBeVisible();
  await shot(page, "browser-disconnected");
});

test("a failed connect shows its error", async ({ page }) => {
  const silent = await silentPort();
  try {
    await open(page);
    await fillConnection(page, silent.port, 77);
    await page.getByRole("button", { name: "Connect", exact: true }).click();
    await expect(page.getByRole("button", { name: "Connecting…" })).toBeDisabled();
    const expected = `Connection failed: No BACnet response from 127.0.0.1:${silent.port} (device 77) within 3s: Timeout: BACnet confirmed request timeout for 127.0.0.1:${silent.port}`;
    await expect(page.locator(".status-error")).toHaveText(expected, { timeout: 10_000 });
    await expect(page.locator(".comm-log-msg", { hasText: expected })).toHaveCount(1);
    await expect(page.getByRole("button", { name: "Connect", exact: true })).toBeEnabled();
    await expect(page.locator(".status-bar")).toContainText("Disconnected");
    await shot(page, "connect-failed");
  } finally {
    silent.close();
  }
});

test("cancel ends a connection attempt at once", async ({ page }) => {
  const silent = await silentPort();
  try {
    await open(page);
    await fillConnection(page, silent.port, 78);
    await page.getByRole("button", { name: "Connect", exact: true }).click();
    await expect(page.getByRole("button", { name: "Connecting…" })).toBeVisible();
    await page.getByRole("button", { name: "Cancel connection" }).click();
    await expect(page.getByRole("button", { name: "Connect", exact: true })).toBeVisible({ timeout: 500 });
    // The abandoned attempt's failure, 3 s later, is not shown.
    await page.waitForTimeout(4_000);
    await expect(page.locator(".status-error")).toHaveCount(0);
    await expect(page.locator(".status-bar")).toContainText("Disconnected");
    await shot(page, "connect-cancelled");
  } finally {
    silent.close();
  }
});
