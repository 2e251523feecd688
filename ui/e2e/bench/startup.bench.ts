import { test, type Browser } from "@playwright/test";
import { loadavg } from "node:os";
import { base } from "../helpers";

// The page's start in Chromium, from a Chromium performance trace of each of 15 loads of the main
// window's page through the headless host, each in a fresh context at 1280 x 820. Times are from
// the navigation's start: the first native call (the first /invoke/ request), the end of the
// scripts' evaluation, React's first render (the first content in #root), first contentful
// paint; and durations: the scripts' evaluation, React's first render (from the end of that
// evaluation to the content), and layout until first contentful paint. Prints median [min..max].
//   TELVANE_HEADLESS=<build>/app/telvane-headless npx playwright test -c e2e/bench/playwright.config.ts startup

const Loads = 15;
const RenderMark = "telvane-first-render";

interface TraceEvent {
  name: string;
  ph: string;
  pid: number;
  tid: number;
  ts: number;
  dur?: number;
  args?: { data?: { url?: string; message?: string } };
}

type Figures = Record<string, number>;

/** Milliseconds of one load, from its trace. */
function figures(events: TraceEvent[]): Figures {
  const first = (pick: (e: TraceEvent) => boolean) => events.filter(pick).sort((a, b) => a.ts - b.ts)[0];
  const request = (part: string) => (e: TraceEvent) =>
    e.name === "ResourceSendRequest" && (e.args?.data?.url ?? "").includes(part);
  const start = first(request("/index.html"));
  const call = first(request("/invoke/"));
  const rendered = first((e) => e.name === "TimeStamp" && e.args?.data?.message === RenderMark);
  const paint = first((e) => e.name === "firstContentfulPaint");
  if (!start || !call || !rendered || !paint) throw new Error("the trace lacks a load, a call, a render or a paint");
  // Only the page's own main thread: the trace holds the browser's other pages too.
  const before = (end: number) => (e: TraceEvent) =>
    e.ph === "X" && e.ts < end && e.pid === rendered.pid && e.tid === rendered.tid;
  const evaluations = events.filter((e) => e.name === "v8.evaluateModule" && before(rendered.ts)(e));
  const evaluated = Math.max(...evaluations.map((e) => e.ts + (e.dur ?? 0)));
  const ms = (us: number) => us / 1000;
  return {
    "first native call at": ms(call.ts - start.ts),
    "scripts evaluated at": ms(evaluated - start.ts),
    "first render at": ms(rendered.ts - start.ts),
    "first contentful paint at": ms(paint.ts - start.ts),
    "script evaluation": ms(evaluations.reduce((sum, e) => sum + (e.dur ?? 0), 0)),
    "React's first render": ms(rendered.ts - evaluated),
    "layout until first paint": ms(
      events.filter((e) => e.name === "Layout" && before(paint.ts)(e)).reduce((sum, e) => sum + (e.dur ?? 0), 0),
    ),
  };
}

async function load(browser: Browser): Promise<Figures> {
  const context = await browser.newContext({ viewport: { width: 1280, height: 820 } });
  try {
    const page = await context.newPage();
    await page.addInitScript((mark) => {
      new MutationObserver((_, observer) => {
        if (!document.getElementById("root")?.firstChild) return;
        console.timeStamp(mark);
        observer.disconnect();
      }).observe(document, { childList: true, subtree: true });
    }, RenderMark);
    await browser.startTracing(page, {
      categories: ["devtools.timeline", "v8.execute", "blink.user_timing", "loading"],
    });
    await page.goto(`${base()}/index.html`);
    await page.getByText("Communication log will appear here").waitFor();
    await page.waitForFunction(() => performance.getEntriesByName("first-contentful-paint").length > 0);
    const trace = JSON.parse((await browser.stopTracing()).toString()) as { traceEvents: TraceEvent[] };
    return figures(trace.traceEvents);
  } finally {
    await context.close();
  }
}

test("start-up: first native call and first render", async ({ browser }) => {
  // One unmeasured load first, so that every measured one finds the host and Chromium warm.
  await load(browser);
  const runs: Figures[] = [];
  for (let i = 0; i < Loads; i++) runs.push(await load(browser));
  const lines = Object.keys(runs[0]).map((name) => {
    const v = runs.map((r) => r[name]).sort((a, b) => a - b);
    const mid = v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
    return `${name}: ${mid.toFixed(1)} [${v[0].toFixed(1)}..${v[v.length - 1].toFixed(1)}] ms`;
  });
  console.log(
    [`${Loads} loads of ${process.env.TELVANE_HEADLESS ?? "telvane-headless"}`, ...lines].join("\n") +
      `\nload average at the end: ${loadavg()
        .map((l) => l.toFixed(2))
        .join(" ")}`,
  );
});
