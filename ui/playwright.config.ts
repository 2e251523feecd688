import { defineConfig } from "@playwright/test";

// Debian's chromium; Playwright never downloads a browser here. Playwright gives each
// run a fresh temporary profile (user-data-dir) and adds --headless itself. The tests talk only
// to 127.0.0.1: the browser resolves no name and uses no proxy, so that its own services
// (autofill, component updates, ...) ask nothing of the network (e2e/dns-check.sh).
export default defineConfig({
  testDir: "e2e",
  outputDir: "test-results",
  timeout: 30_000,
  expect: { timeout: 5_000 },
  fullyParallel: false,
  workers: 1,
  retries: 0,
  reporter: [["list"]],
  globalSetup: "./e2e/global-setup.ts",
  use: {
    browserName: "chromium",
    headless: true,
    acceptDownloads: true,
    trace: "off",
    launchOptions: {
      executablePath: "/usr/bin/chromium",
      args: [
        "--no-sandbox",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1, EXCLUDE localhost",
        "--no-proxy-server",
      ],
    },
  },
});
