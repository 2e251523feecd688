import { expect, test, type Page } from "@playwright/test";
import { readFile } from "node:fs/promises";

const base = () => {
  const url = process.env.TELVANE_URL;
  if (!url) throw new Error("TELVANE_URL not set by the global setup");
  return url;
};
const shot = (page: Page, name: string) => page.screenshot({ path: `test-results/screens/${name}.png` });

async function open(page: Page, width: number, height: number) {
  await page.setViewportSize({ width, height });
  await page.goto(`${base()}/index.html`);
  await expect(page.getByText("Telvane", { exact: true }).first()).toBeVisible();
}

/** A write from the tags table: one "tx" line, then the failure of write_tag (no device). */
async function writeSetpoint(page: Page) {
  await page.locator(".data-table td", { hasText: "Setpoint" }).click();
  const dialog = page.getByRole("dialog", { name: "Write value" });
  await dialog.getByPlaceholder("Enter value").fill("21.5");
  await dialog.getByRole("button", { name: "Write" }).click();
  await expect(dialog).toBeHidden();
  await expect(page.locator(".comm-log-line").first()).toContainText("Write 21.5 (float64) to Setpoint");
}

test("wide layout at 1280 x 820", async ({ page }) => {
  await open(page, 1280, 820);
  await expect(page.locator(".title-bar")).toHaveCSS("height", "42px");
  await expect(page.locator(".control-column")).toHaveCSS("width", "260px");
  await expect(page.getByRole("heading", { name: "Connection" })).toBeVisible();
  await expect(page.getByLabel("IP Address")).toHaveValue("192.168.1.10");
  await expect(page.getByLabel("Port")).toHaveValue("47808");
  await expect(page.getByLabel("Device ID")).toHaveValue("100");
  await expect(page.getByRole("button", { name: "Discover Devices" })).toBeVisible();
  await expect(page.getByRole("heading", { name: "Simulation" })).toBeVisible();
  await expect(page.locator(".data-table tbody tr")).toHaveCount(5);
  await expect(page.getByText("Communication Log", { exact: true })).toBeVisible();
  await expect(page.getByText("Communication log will appear here")).toBeVisible();
  await expect(page.locator(".status-bar")).toContainText("Disconnected");
  await expect(page.getByRole("tablist")).toHaveCount(0);
  await shot(page, "wide-1280x820");

  // The left splitter is held between 180 and 400 px.
  const splitter = page.locator('[data-splitter="left"]');
  const box = (await splitter.boundingBox())!;
  await page.mouse.move(box.x + 2, box.y + 100);
  await page.mouse.down();
  await page.mouse.move(5, box.y + 100, { steps: 4 });
  await expect(page.locator(".control-column")).toHaveCSS("width", "180px");
  await page.mouse.move(900, box.y + 100, { steps: 4 });
  await expect(page.locator(".control-column")).toHaveCSS("width", "400px");
  await page.mouse.up();
});

test("narrow layout at 700 x 800 with three tabs", async ({ page }) => {
  await open(page, 700, 800);
  const tabs = page.getByRole("tab");
  await expect(tabs).toHaveText(["Connect", "Data", "Log"]);
  await expect(page.getByRole("tab", { name: "Connect" })).toHaveAttribute("aria-selected", "true");
  await expect(page.getByLabel("IP Address")).toBeVisible();
  await shot(page, "narrow-connect");
  await page.getByRole("tab", { name: "Data" }).click();
  await expect(page.locator(".data-table tbody tr")).toHaveCount(5);
  await shot(page, "narrow-data");
  await page.getByRole("tab", { name: "Log" }).click();
  await expect(page.getByText("Communication Log", { exact: true })).toBeVisible();
  await shot(page, "narrow-log");

  // 767 px is narrow, 768 wide, at once; the chosen tab is kept.
  await page.setViewportSize({ width: 767, height: 800 });
  await expect(page.getByRole("tablist")).toBeVisible();
  await page.setViewportSize({ width: 768, height: 800 });
  await expect(page.getByRole("tablist")).toHaveCount(0);
  await expect(page.locator(".control-column")).toBeVisible();
  await page.setViewportSize({ width: 700, height: 800 });
  await expect(page.getByRole("tab", { name: "Log" })).toHaveAttribute("aria-selected", "true");
});

test("About opens from Info and closes on the backdrop and Close only", async ({ page }) => {
  await open(page, 1280, 820);
  const dialog = page.getByRole("dialog", { name: "About Telvane" });
  await page.locator(".title-bar").getByRole("button", { name: "Info" }).click();
  await expect(dialog).toBeVisible();
  await expect(dialog).toContainText("Discover, monitor, and control BACnet/IP devices.");
  await expect(dialog).toContainText("Part of the Ambrel suite by Quorrelight");
  await shot(page, "about");
  await dialog.getByRole("heading", { name: "Telvane" }).click();
  await expect(dialog).toBeVisible();
  await page.mouse.click(10, 400);
  await expect(dialog).toBeHidden();
  await page.locator(".title-bar").getByRole("button", { name: "Info" }).click();
  await dialog.getByRole("button", { name: "Close" }).click();
  await expect(dialog).toBeHidden();
});

test("a log line and the whole log copy to the clipboard", async ({ page, context }) => {
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: base() });
  await open(page, 1280, 820);
  await writeSetpoint(page);
  const line = page.locator(".comm-log-line").first();
  await line.click();
  await expect(line).toContainText("Copied");
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  expect(copied).toMatch(/^\d\d:\d\d:\d\d TX Write 21\.5 \(float64\) to Setpoint$/);

  await page.getByRole("button", { name: "Export" }).click();
  await page.getByRole("menuitem", { name: "Copy All to Clipboard" }).click();
  await expect(page.locator(".comm-log-status")).toHaveText("Copied to clipboard");
  const all = (await page.evaluate(() => navigator.clipboard.readText())).split("\n");
  const count = await page.locator(".comm-log-line").count();
  expect(all).toHaveLength(count);
  expect(all[0]).toBe(copied);
});

test("CSV export downloads the log's bytes and reports the saved name", async ({ page }) => {
  await open(page, 1280, 820);
  await writeSetpoint(page);
  const messages = await page.locator(".comm-log-msg").allTextContents();
  await page.getByRole("button", { name: "Export" }).click();
  const [download] = await Promise.all([
    page.waitForEvent("download"),
    page.getByRole("menuitem", { name: "Export to CSV" }).click(),
  ]);
  const name = download.suggestedFilename();
  expect(name).toMatch(/^modbus-log-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.csv$/);
  const bytes = await readFile((await download.path())!);
  const text = bytes.toString("utf8");
  const lines = text.split("\n");
  expect(text.endsWith("\n")).toBe(false);
  expect(lines[0]).toBe("Timestamp,Direction,Message");
  expect(lines.slice(1)).toHaveLength(messages.length);
  expect(lines[1]).toMatch(/^\d\d:\d\d:\d\d\.\d{3},TX,"Write 21\.5 \(float64\) to Setpoint"$/);
  for (const [i, m] of messages.entries()) expect(lines[i + 1].endsWith(`"${m.replaceAll('"', '""')}"`)).toBe(true);
  await expect(page.locator(".comm-log-status")).toHaveText(`Saved: ~/Downloads/${name}`);
  await expect(page.locator(".comm-log-msg").last()).toHaveText(`Log exported to ${name}`);
  await shot(page, "log-exported");
});

test.describe("themes", () => {
  const colours = (page: Page) =>
    page.evaluate(() => {
      const s = getComputedStyle(document.body);
      const bar = getComputedStyle(document.querySelector(".status-bar")!);
      return { bg: s.backgroundColor, text: s.color, card: bar.backgroundColor };
    });

  test("dark by default", async ({ page }) => {
    await page.emulateMedia({ colorScheme: "dark" });
    await open(page, 1280, 820);
    expect(await colours(page)).toEqual({ bg: "rgb(9, 9, 11)", text: "rgb(228, 228, 231)", card: "rgb(17, 17, 19)" });
    await shot(page, "theme-dark");
  });

  test("light when the system prefers it; data-theme forces either", async ({ page }) => {
    await page.emulateMedia({ colorScheme: "light" });
    await open(page, 1280, 820);
    expect(await colours(page)).toEqual({
      bg: "rgb(255, 255, 255)",
      text: "rgb(17, 24, 39)",
      card: "rgb(249, 250, 251)",
    });
    await shot(page, "theme-light");
    await page.evaluate(() => document.documentElement.setAttribute("data-theme", "dark"));
    expect((await colours(page)).bg).toBe("rgb(9, 9, 11)");
    await page.emulateMedia({ colorScheme: "dark" });
    await page.evaluate(() => document.documentElement.setAttribute("data-theme", "light"));
    expect((await colours(page)).bg).toBe("rgb(255, 255, 255)");
  });
});
