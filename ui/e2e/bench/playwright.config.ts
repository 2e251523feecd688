import { defineConfig } from "@playwright/test";
import base from "../../playwright.config";

// The page's benchmarks: run by hand, never in CI (the main config does not match *.bench.ts).
//   TELVANE_HEADLESS=<build>/app/telvane-headless npx playwright test -c e2e/bench/playwright.config.ts
export default defineConfig({
  ...base,
  testDir: ".",
  testMatch: "*.bench.ts",
  outputDir: "../../test-results/bench",
  globalSetup: "../global-setup.ts",
  timeout: 300_000,
});
