import { expect, test, type Page } from "@playwright/test";
import { spawn, type ChildProcess } from "node:child_process";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { fillConnection, open, shot } from "./helpers";
import { freePort } from "./loopbackDevice";

// The alarm panel and the trend-log and schedule dialogs against the peer device of
// tests/peer/history_device.js on 127.0.0.1: Trend Log 1 with 1,000 records, Schedule 1, and
// Analog Input 3 (highLimit), Binary Value 7 (offnormal, nothing acknowledged) and Analog
// Value 12 (fault) in alarm. The device refuses an acknowledgment that names another state
// than the object's or another time stamp than its transition's.

const DeviceInstance = 4802;
const Records = 1000;
const peerScript = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../tests/peer/history_device.js");

interface HistoryDevice {
  port: number;
  /** The "ACK <type>:<instance> <state> <source>" lines of the acknowledgments it took. */
  acks: string[];
  close(): void;
}

async function startHistoryDevice(): Promise<HistoryDevice> {
  const port = await freePort();
  const child: ChildProcess = spawn(
    process.execPath,
    [
      peerScript,
      "--port",
      String(port),
      "--device",
      String(DeviceInstance),
      "--records",
      String(Records),
      "--lifetime",
      "120",
    ],
    { stdio: ["pipe", "pipe", "pipe"] },
  );
  const acks: string[] = [];
  let seen = "";
  await new Promise<void>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`peer not ready:\n${seen}`)), 10_000);
    child.stderr!.on("data", (c: Buffer) => (seen += c.toString()));
    child.stdout!.on("data", (c: Buffer) => {
      seen += c.toString();
      for (const line of c.toString().split("\n")) if (line.startsWith("ACK ")) acks.push(line.trim());
      if (seen.includes("READY")) {
        clearTimeout(timer);
        resolve();
      }
    });
    child.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`peer exited with ${code}:\n${seen}`));
    });
  });
  return { port, acks, close: () => child.stdin!.end() };
}

let device: HistoryDevice | undefined;
test.afterEach(async ({ page }) => {
  // The headless host outlives the test: later specs expect it disconnected.
  const disconnect = page.locator(".title-bar").getByRole("button", { name: "Disconnect" });
  if (await disconnect.isVisible()) {
    await disconnect.click();
    await expect(page.locator(".status-bar")).toContainText("Disconnected");
  }
  device?.close();
  device = undefined;
});

async function connect(page: Page) {
  device = await startHistoryDevice();
  await open(page);
  await fillConnection(page, device.port, DeviceInstance);
  await page.getByRole("button", { name: "Connect", exact: true }).click();
  await expect(page.locator(".status-bar")).toContainText(`127.0.0.1:${device.port}`);
}

async function select(page: Page, group: string, key: string) {
  await page.getByRole("button", { name: "Browse Objects" }).click();
  await page.getByText(group, { exact: true }).click();
  await page.locator(`.object-row[data-key="${key}"]`).click();
}

const row = (page: Page, key: string) => page.locator(`.alarm-row[data-key="${key}"]`);

test("alarm panel: summary, event information and an acknowledgment the device accepts", async ({ page }) => {
  await connect(page);
  await page.getByRole("button", { name: "Alarms", exact: true }).click();
  await expect(page.getByText("No alarm data")).toBeVisible();
  await page.getByRole("button", { name: "Refresh" }).click();

  await expect(page.locator(".alarm-row")).toHaveCount(3);
  const expected = [
    ["analogInput-3", "Analog Input", "3", "highLimit", "alarm"],
    ["binaryValue-7", "Binary Value", "7", "offnormal", "alarm"],
    ["analogValue-12", "Analog Value", "12", "fault", "alarm"],
  ];
  for (const [key, object, instance, state, colour] of expected) {
    await expect(row(page, key).locator(".alarm-object")).toHaveText(object);
    await expect(row(page, key).locator("td").nth(1)).toHaveText(instance);
    await expect(row(page, key).locator(".alarm-badge")).toHaveText(state);
    await expect(row(page, key)).toHaveClass(new RegExp(colour));
  }
  await expect(row(page, "binaryValue-7").locator(".alarm-acked")).toHaveText("");

  // The device answers for all its objects; the panel shows the row's own entry.
  await row(page, "analogValue-12").getByRole("button", { name: "Events" }).click();
  const events = page.locator(".alarm-events");
  await expect(events.locator(".alarm-events-row")).toHaveText("analogValue #12");
  await expect(events.locator("tbody tr")).toHaveCount(1);
  await expect(events.locator(".alarm-badge")).toHaveText("fault");

  // Binary Value 7 is offnormal: the acknowledgment must name that state.
  await row(page, "binaryValue-7").getByRole("button", { name: "Ack" }).click();
  const input = row(page, "binaryValue-7").getByPlaceholder("Ack text...");
  await expect(input).toBeFocused();
  await expect(row(page, "binaryValue-7").getByRole("button", { name: "Send" })).toBeDisabled();
  await input.fill('filter changed, said "ok"');
  await shot(page, "alarm-panel");
  await input.press("Enter");
  await expect.poll(() => device!.acks).toEqual(['ACK 5:7 2 filter changed, said "ok"']);
  await expect(page.getByPlaceholder("Ack text...")).toHaveCount(0);
  await expect(page.getByRole("alert")).toHaveCount(0);
  // The refreshed summary shows the acknowledged transition.
  await expect(row(page, "binaryValue-7").locator(".alarm-acked")).toHaveText("ToOffNormal");

  // Analog Input 3 is in highLimit, which the device takes as well.
  await row(page, "analogInput-3").getByRole("button", { name: "Ack" }).click();
  await row(page, "analogInput-3").getByPlaceholder("Ack text...").fill("seen");
  await row(page, "analogInput-3").getByRole("button", { name: "Send" }).click();
  await expect.poll(() => device!.acks).toHaveLength(2);
  expect(device!.acks[1]).toBe("ACK 0:3 3 seen");
  await expect(row(page, "analogInput-3").locator(".alarm-acked")).toHaveText("ToOffNormal, ToFault, ToNormal");
  await shot(page, "alarm-panel-acknowledged");
});

test("trend-log dialog: every page of 1,000 records, chart and table, CSV read back", async ({ page }) => {
  await connect(page);
  await select(page, "Trend Log", "trendLog:1");
  await page.getByRole("button", { name: "Open Trend Log" }).click();
  const dialog = page.getByRole("dialog");
  await expect(dialog).toContainText(`Trend Log #1 (${Records} records)`);
  await expect(dialog.getByRole("img", { name: "Trend log chart" })).toBeVisible();
  await shot(page, "trend-log-dialog-chart");

  const paging = dialog.locator(".trend-log-buttons button").first();
  await dialog.getByRole("tab", { name: "Table" }).click();
  const rows = dialog.locator(".trend-log-table tbody tr");
  await expect(rows).toHaveCount(60);
  for (let shown = 60; shown < Records; shown = Math.min(Records, shown + 60)) {
    await expect(paging).toHaveText("Load More");
    await paging.click();
    await expect(rows).toHaveCount(Math.min(Records, shown + 60));
  }
  await expect(paging).toHaveText("All Loaded");
  await expect(paging).toBeDisabled();

  // Oldest first, one minute apart, no record twice.
  const stamps = await dialog.locator(".trend-log-time").allTextContents();
  expect(new Set(stamps).size).toBe(Records);
  const times = stamps.map((s) => new Date(s.replace(" ", "T")).getTime());
  for (let i = 1; i < times.length; i++) expect(times[i] - times[i - 1]).toBe(60_000);
  await shot(page, "trend-log-dialog-table");

  const [download] = await Promise.all([
    page.waitForEvent("download"),
    dialog.getByRole("button", { name: "Export CSV" }).click(),
  ]);
  expect(download.suggestedFilename()).toBe("trend-log-1.csv");
  const lines = (await readFile((await download.path())!)).toString("utf8").split("\n");
  expect(lines[0]).toBe("Timestamp,Value,Status Flags");
  expect(lines).toHaveLength(Records + 1);
  const cells = await rows.evaluateAll((trs) =>
    trs.map((tr) => [...tr.querySelectorAll("td")].map((td) => td.textContent ?? "")),
  );
  const quoted = (s: string) => `"${s.replaceAll('"', '""')}"`;
  cells.forEach(([time, value, flags], i) =>
    expect(lines[i + 1]).toBe(`${quoted(time)},${quoted(value)},${flags === "—" ? "" : quoted(flags)}`),
  );

  await dialog.getByRole("tab", { name: "Chart" }).click();
  await expect(dialog.getByRole("img", { name: "Trend log chart" })).toBeVisible();
  await dialog.getByRole("button", { name: "Close", exact: true }).click();
  await expect(page.getByRole("dialog")).toHaveCount(0);
});

test("schedule dialog: period, default, the week in order and the references", async ({ page }) => {
  await connect(page);
  await select(page, "Schedule", "schedule:1");
  await page.getByRole("button", { name: "Open Schedule" }).click();
  const dialog = page.getByRole("dialog");
  await expect(dialog.locator(".trend-dialog-title")).toHaveText("Schedule #1");
  await expect(dialog.locator(".schedule-period")).toHaveText("Start: 2024-01-01 — End: 2024-12-31");
  await expect(dialog.locator(".schedule-default")).toHaveText("Default: 19.0000");
  // The device's week, Monday first; Friday and Sunday are empty.
  const week: [string, string[]][] = [
    ["Monday", ["07:00:00 21.5000", "18:00:00 Null"]],
    ["Tuesday", ["08:00:00 1"]],
    ["Wednesday", ["06:00:00 3"]],
    ["Thursday", ["12:00:00 eco"]],
    ["Friday", []],
    ["Saturday", ["09:30:00 true"]],
    ["Sunday", []],
  ];
  await expect(dialog.locator(".schedule-day-head")).toHaveText(
    week.map(([d, e]) => (e.length ? d : `${d}(no entries)`)),
  );
  for (const [i, [, entries]] of week.entries()) {
    const rows = dialog.locator(".schedule-day").nth(i).locator("tr");
    await expect(rows).toHaveText(entries.map((e) => e.replace(" ", "")));
  }

  const refs = dialog.getByRole("button", { name: "Property References (2)" });
  await expect(dialog.locator(".schedule-refs")).toHaveCount(0);
  await refs.click();
  await expect(refs).toHaveAttribute("aria-expanded", "true");
  await expect(dialog.locator(".schedule-refs > div")).toHaveText(["object_2:3.85", "object_5:7.85"]);
  await shot(page, "schedule-dialog");

  // A click on the overlay closes the dialog.
  await page.mouse.click(5, 5);
  await expect(page.getByRole("dialog")).toHaveCount(0);
});
