import BacnetModule from "@bacnet-js/client";
import { expect, type Page } from "@playwright/test";

// The package is CommonJS: loaded as a module, its default export is the whole exports object.
export const Bacnet = (BacnetModule as unknown as { default?: typeof BacnetModule }).default ?? BacnetModule;

export const base = () => {
  const url = process.env.TELVANE_URL;
  if (!url) throw new Error("TELVANE_URL not set by the global setup");
  return url;
};

export const shot = (page: Page, name: string) => page.screenshot({ path: `test-results/screens/${name}.png` });

export async function open(page: Page) {
  await page.setViewportSize({ width: 1280, height: 820 });
  await page.goto(`${base()}/index.html`);
  await expect(page.getByRole("button", { name: "Connect", exact: true })).toBeVisible();
}

/** Fills the form with a loopback device, never leaving the default address. */
export async function fillConnection(page: Page, port: number, deviceId: number) {
  // The simulation section has a Device ID and a UDP Port field of its own.
  const form = page.locator(".connection-form");
  await form.getByLabel("IP Address").fill("127.0.0.1");
  await form.getByLabel("Port").fill(String(port));
  await form.getByLabel("Device ID").fill(String(deviceId));
}
