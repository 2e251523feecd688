import { ObjectType } from "@bacnet-js/client";
import { expect, test, type Page } from "@playwright/test";
import { fillConnection, open, shot } from "./helpers";
import { freePort, keyOf, serveAnalogValues, type LoopbackDevice } from "./loopbackDevice";

// Every exchange stays on loopback: the devices listen on 127.0.0.1 and the form is always
// filled with them.

const LiveDevice = 4801;

const chart = (page: Page) => page.getByRole("img", { name: "Trend chart showing live data" });
const reads = (device: LoopbackDevice, instance: number) =>
  device.reads.get(keyOf(ObjectType.ANALOG_VALUE, instance)) ?? 0;

async function connect(page: Page, port: number, instance: number) {
  await fillConnection(page, port, instance);
  await page.getByRole("button", { name: "Connect", exact: true }).click();
  await expect(page.locator(".status-bar")).toContainText(`127.0.0.1:${port}`);
}

let live: LoopbackDevice | undefined;
let wave: ReturnType<typeof setInterval> | undefined;
test.afterEach(() => {
  clearInterval(wave);
  live?.close();
  live = undefined;
});

test("live trend: series from the browser, a moving chart, window and poll interval", async ({ page }) => {
  live = serveAnalogValues(await freePort(), LiveDevice, 3);
  const started = Date.now();
  wave = setInterval(() => {
    const t = (Date.now() - started) / 1000;
    for (let i = 1; i <= 3; i++) live!.setPresentValue(ObjectType.ANALOG_VALUE, i, 20 + i + Math.sin(t * 2 + i) * 2);
  }, 100);

  await open(page);
  await connect(page, live.port, LiveDevice);
  await expect(page.getByText("Click the chart icon on an object to add it to the trend")).toBeVisible();
  await page.getByRole("button", { name: "Browse Objects" }).click();
  await page.getByText("Analog Value", { exact: true }).click();
  for (const i of [1, 2])
    await page.locator(`.object-row[data-key="analogValue:${i}"]`).getByTitle("Add to trend").click();
  await expect(page.locator(".trend-chip-name")).toHaveText(["Analog Value 1", "Analog Value 2"]);
  await expect(page.locator('.object-row[data-key="analogValue:2"]').getByTitle("Remove from trend")).toBeVisible();

  // The chart moves: its picture changes as points arrive.
  await expect.poll(() => reads(live!, 2), { timeout: 10_000 }).toBeGreaterThanOrEqual(3);
  const before = await chart(page).screenshot();
  await expect.poll(async () => (await chart(page).screenshot()).equals(before), { timeout: 10_000 }).toBe(false);

  // At 1000 ms a series is read at most once a second; at 200 ms clearly more often.
  const during = async (ms: number) => {
    const from = reads(live!, 1);
    await page.waitForTimeout(ms);
    return reads(live!, 1) - from;
  };
  expect(await during(3_000)).toBeLessThanOrEqual(4);
  await page.getByRole("spinbutton", { name: "Poll ms" }).fill("200");
  await expect.poll(() => during(2_000), { timeout: 20_000, intervals: [0] }).toBeGreaterThanOrEqual(5);

  const windowButton = (caption: string) => page.getByRole("button", { name: caption, exact: true });
  await windowButton("5m").click();
  await expect(windowButton("5m")).toHaveAttribute("aria-pressed", "true");
  await expect(windowButton("1m")).toHaveAttribute("aria-pressed", "false");
  await shot(page, "trend-panel");

  // A removed series is no longer read.
  await page.getByRole("button", { name: "Remove Analog Value 1 from trend" }).click();
  await expect(page.locator(".trend-chip-name")).toHaveText(["Analog Value 2"]);
  await page.waitForTimeout(500); // a read already on its way still lands
  const stopped = reads(live, 1);
  await page.waitForTimeout(1_500);
  expect(reads(live, 1)).toBe(stopped);

  // Dragging the handle up enlarges the panel, within its bounds.
  const handle = page.locator('[data-splitter="trend"]');
  const box = (await handle.boundingBox())!;
  const y0 = box.y + box.height / 2;
  await page.mouse.move(box.x + box.width / 2, y0);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2, y0 - 100, { steps: 5 });
  await page.mouse.up();
  await expect(page.locator(".trend-panel")).toHaveCSS("height", "320px");

  // A disconnect ends the trend; the next connection starts empty.
  await page.locator(".title-bar").getByRole("button", { name: "Disconnect" }).click();
  await expect(page.locator(".status-bar")).toContainText("Disconnected");
  await connect(page, live.port, LiveDevice);
  await expect(page.getByText("Click the chart icon on an object to add it to the trend")).toBeVisible();
});

test("live trend: a drag away from the newest values stops following until Reset", async ({ page }) => {
  live = serveAnalogValues(await freePort(), LiveDevice, 1);
  const started = Date.now();
  wave = setInterval(
    () => live!.setPresentValue(ObjectType.ANALOG_VALUE, 1, 20 + Math.sin((Date.now() - started) / 500)),
    50,
  );

  await open(page);
  await connect(page, live.port, LiveDevice);
  await page.getByRole("button", { name: "Browse Objects" }).click();
  await page.getByText("Analog Value", { exact: true }).click();
  await page.locator('.object-row[data-key="analogValue:1"]').getByTitle("Add to trend").click();
  await page.getByRole("spinbutton", { name: "Poll ms" }).fill("200");
  // Enough points that a drag over the older half ends well left of the newest.
  await expect.poll(() => reads(live!, 1), { timeout: 20_000 }).toBeGreaterThanOrEqual(40);

  const reset = page.getByRole("button", { name: "Reset chart view to follow live data" });
  await expect(reset).toHaveCount(0);
  const plot = (await chart(page).locator(".u-over").boundingBox())!;
  const y = plot.y + plot.height / 2;
  await page.mouse.move(plot.x + plot.width * 0.1, y);
  await page.mouse.down();
  await page.mouse.move(plot.x + plot.width * 0.4, y, { steps: 8 });
  await page.mouse.up();
  await page.mouse.move(0, 0); // no crosshair in the pictures below
  await expect(reset).toBeVisible();
  await shot(page, "trend-scrolled-away");

  // Points keep arriving, yet the view stays where the drag put it.
  const away = await chart(page).screenshot();
  const readsAway = reads(live, 1);
  await expect.poll(() => reads(live!, 1), { timeout: 5_000 }).toBeGreaterThanOrEqual(readsAway + 5);
  expect((await chart(page).screenshot()).equals(away)).toBe(true);
  await expect(reset).toBeVisible();

  // Reset follows the live data again: the view moves with every new point.
  await reset.click();
  await expect(reset).toHaveCount(0);
  const following = await chart(page).screenshot();
  await expect.poll(async () => (await chart(page).screenshot()).equals(following), { timeout: 5_000 }).toBe(false);
  await expect(reset).toHaveCount(0);
});
