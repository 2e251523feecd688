import { expect, test, type Page, type Request, type Route } from "@playwright/test";

// The headless host has no update server: it answers the check with null. The offer, the
// download and the restart are stubbed here; progress goes in through the page's channel hook.

const base = () => {
  const url = process.env.TELVANE_URL;
  if (!url) throw new Error("TELVANE_URL not set by the global setup");
  return url;
};
const shot = (page: Page, name: string) => page.screenshot({ path: `test-results/screens/${name}.png` });

const command = (name: string) => (url: URL) => decodeURIComponent(url.pathname) === `/invoke/${name}`;
const isCheck = (url: string) => command("plugin:updater|check")(new URL(url));

type ChannelHook = { __TELVANE_CHANNEL__: (id: number, message: unknown) => void };

// The returned wait ends once no request but the page's event stream has been in flight for
// 500 ms since it was called. The stream stays open for the page's life, and the Playwright
// release that runs on Node 18 counts it against "networkidle", which then may never come.
function networkQuiet(page: Page): () => Promise<void> {
  const open = new Set<Request>();
  let quietSince = Date.now();
  page.on("request", (r) => {
    if (r.resourceType() !== "eventsource") open.add(r);
  });
  const done = (r: Request) => {
    if (open.delete(r) && open.size === 0) quietSince = Date.now();
  };
  page.on("requestfinished", done);
  page.on("requestfailed", done);
  return () => {
    const from = Date.now();
    return expect.poll(() => open.size === 0 && Date.now() - Math.max(quietSince, from) >= 500).toBe(true);
  };
}

test("update banner: offer, download progress, install and restart", async ({ page }) => {
  await page.emulateMedia({ colorScheme: "light" });
  await page.setViewportSize({ width: 1280, height: 820 });
  const quiet = networkQuiet(page);
  const checks: string[] = [];
  page.on("request", (r) => {
    if (isCheck(r.url())) checks.push(r.url());
  });

  // The real host: no update, no banner.
  const answered = page.waitForResponse((r) => isCheck(r.url()));
  await page.goto(`${base()}/index.html`);
  expect(await (await answered).json()).toBeNull();
  await expect(page.locator(".title-bar")).toBeVisible();
  await expect(page.locator(".update-banner")).toHaveCount(0);

  // The control panel page never asks. The page reads the hash once at load, so it is loaded
  // afresh rather than reached by a change of the hash.
  await page.goto("about:blank");
  await page.goto(`${base()}/index.html#/sim`);
  await quiet();
  expect(checks).toHaveLength(1);

  await page.route(command("plugin:updater|check"), (route) =>
    route.fulfill({ json: { version: "1.2.0", notes: "Fixes", current_version: "1.1.0", pub_date: null, raw: {} } }),
  );
  let download: { route: Route; channel: number } | undefined;
  await page.route(command("plugin:updater|download_and_install"), (route) => {
    download = { route, channel: (route.request().postDataJSON() as { channel: number }).channel };
  });
  let restarts = 0;
  await page.route(command("plugin:process|restart"), (route) => {
    restarts += 1;
    return route.fulfill({ json: null });
  });

  await page.goto(`${base()}/index.html`);
  const banner = page.locator(".update-banner");
  await expect(banner).toBeVisible();
  await expect(banner).toHaveAttribute("role", "status");
  await expect(banner.locator(".update-banner-text")).toHaveText("Update available: v1.2.0");
  await expect(page.locator(".main-window > :first-child")).toHaveClass("update-banner");
  const button = banner.locator(".update-banner-update");
  await expect(button).toHaveText("Update");
  // Dark fallback background in the light theme too; its text stays readable on it.
  await expect(banner).toHaveCSS("background-color", "rgb(26, 26, 46)");
  await expect(banner.locator(".update-banner-text")).toHaveCSS("color", "rgb(228, 228, 231)");
  await shot(page, "update-offered");
  expect(checks).toHaveLength(2);

  await button.click();
  await expect(button).toHaveText("Downloading...");
  await expect(button).toBeDisabled();
  await expect(button).toHaveCSS("opacity", "0.6");
  await expect.poll(() => download).toBeDefined();
  const send = (message: unknown) =>
    page.evaluate(
      ([id, m]) => (window as unknown as ChannelHook).__TELVANE_CHANNEL__(id as number, m),
      [download!.channel, message],
    );

  await send({ event: "Started", data: { contentLength: 1000 } });
  await expect(button).toHaveText("Downloading...");
  for (const [bytes, text] of [
    [333, "Downloading... 33%"],
    [333, "Downloading... 67%"],
    [334, "Downloading... 100%"],
  ] as const) {
    await send({ event: "Progress", data: { chunkLength: bytes } });
    await expect(button).toHaveText(text);
  }
  await send({ event: "Finished", data: {} });
  await expect(button).toHaveText("Installing...");
  expect(restarts).toBe(0);

  await download!.route.fulfill({ json: null });
  await expect(button).toHaveText("Restarting...");
  await expect(button).toBeDisabled();
  await expect.poll(() => restarts).toBe(1);
  await shot(page, "update-restarting");

  await banner.getByRole("button", { name: "Later" }).click();
  await expect(banner).toHaveCount(0);
  await expect(page.locator(".title-bar")).toBeVisible();
});
