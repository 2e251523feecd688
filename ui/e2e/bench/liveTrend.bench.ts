import { ObjectType } from "@bacnet-js/client";
import { test } from "@playwright/test";
import { readFileSync } from "node:fs";
import { loadavg } from "node:os";
import { fillConnection, open, shot } from "../helpers";
import { freePort, serveAnalogValues } from "../loopbackDevice";

// The live trend under load: 20 series polled every 100 ms for a minute from a device on
// loopback. Reports the page's frame times (median and 99th percentile of the gaps between
// animation frames), the main thread's busy time per frame, and the memory of the page and of
// the native process at the start and end of the minute, measured once a full window is held.
// Goal: 99th percentile under 16 ms, memory flat.

const Series = 20;
const PollMs = 100;
const RunMs = 60_000;
const DeviceInstance = 4711;
/** The default window of 60 s, its 5 s slack and a little more. */
const WarmUpMs = 70_000;

function rssKiB(pid: number): number {
  const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, "utf8"));
  return m ? Number(m[1]) : NaN;
}

const percentile = (sorted: number[], p: number) =>
  sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];

test("20 series at 100 ms for a minute", async ({ page }) => {
  const device = serveAnalogValues(await freePort(), DeviceInstance, Series);
  const started = Date.now();
  const wave = setInterval(() => {
    const t = (Date.now() - started) / 1000;
    for (let i = 1; i <= Series; i++) device.setPresentValue(ObjectType.ANALOG_VALUE, i, i * 2 + Math.sin(t + i) * 3);
  }, 50);
  const pid = Number(process.env.TELVANE_PID);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Performance.enable");
  // Main-thread time spent on tasks (script, style, layout, paint), less sensitive to the
  // machine's load than the gaps between frames.
  const busySeconds = async () => {
    const { metrics } = await cdp.send("Performance.getMetrics");
    const seconds = (name: string) => metrics.find((m) => m.name === name)?.value ?? NaN;
    return { task: seconds("TaskDuration"), script: seconds("ScriptDuration") };
  };
  const heapMiB = async () => {
    await cdp.send("HeapProfiler.collectGarbage");
    const { metrics } = await cdp.send("Performance.getMetrics");
    return (metrics.find((m) => m.name === "JSHeapUsedSize")?.value ?? NaN) / 2 ** 20;
  };

  try {
    await open(page);
    await fillConnection(page, device.port, DeviceInstance);
    await page.getByRole("button", { name: "Connect", exact: true }).click();
    await page.getByRole("button", { name: "Browse Objects" }).click();
    await page.getByText("Analog Value", { exact: true }).click();
    const add = page.getByTitle("Add to trend");
    for (let i = 0; i < Series; i++) await add.first().click();
    await page.getByRole("spinbutton", { name: "Poll ms" }).fill(String(PollMs));
    // The store holds a full window (plus its slack) before measuring, so memory at the start
    // and the end compare like with like.
    await page.waitForTimeout(WarmUpMs);

    const start = { heap: await heapMiB(), rss: rssKiB(pid), busy: await busySeconds() };
    const gaps: number[] = await page.evaluate(
      (ms) =>
        new Promise<number[]>((resolve) => {
          const seen: number[] = [];
          let last = performance.now();
          const end = last + ms;
          const step = (now: number) => {
            seen.push(now - last);
            last = now;
            if (now < end) requestAnimationFrame(step);
            else resolve(seen);
          };
          requestAnimationFrame(step);
        }),
      RunMs,
    );
    // Busy time first: the heap reading collects garbage.
    const end = { busy: await busySeconds(), heap: await heapMiB(), rss: rssKiB(pid) };
    await shot(page, "bench-live-trend");

    const sorted = gaps.slice(1).sort((a, b) => a - b);
    const perFrame = (seconds: number) => ((seconds * 1000) / sorted.length).toFixed(2);
    const reads = [...device.reads.values()].reduce((a, b) => a + b, 0);
    const report = [
      `live trend: ${Series} series, poll ${PollMs} ms, ${RunMs / 1000} s`,
      `frames ${sorted.length}: median ${percentile(sorted, 50).toFixed(2)} ms, p99 ${percentile(sorted, 99).toFixed(2)} ms, max ${sorted[sorted.length - 1].toFixed(2)} ms`,
      `page main thread busy: ${perFrame(end.busy.task - start.busy.task)} ms per frame, of which script ${perFrame(end.busy.script - start.busy.script)} ms (${(((end.busy.task - start.busy.task) / (RunMs / 1000)) * 100).toFixed(1)} % of the time busy)`,
      `page JS heap: ${start.heap.toFixed(1)} MiB at start, ${end.heap.toFixed(1)} MiB at end`,
      `telvane-headless RSS: ${(start.rss / 1024).toFixed(1)} MiB at start, ${(end.rss / 1024).toFixed(1)} MiB at end`,
      `device reads answered: ${reads}`,
      // Frame times on a machine busy with other work say little: the load is part of the report.
      `load average at the end: ${loadavg()
        .map((l) => l.toFixed(1))
        .join(" ")}`,
    ].join("\n");
    console.log(report);
    test.info().annotations.push({ type: "report", description: report });
  } finally {
    clearInterval(wave);
    device.close();
  }
});
