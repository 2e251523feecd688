// The test page: drives the native side through the message handler and reports.
#include "test_bundle.hpp"

namespace wv::test {

namespace {

constexpr const char* kHtml = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>webview test</title>
<link rel="stylesheet" href="assets/index.css"></head>
<body><h1 id="state">running</h1><pre id="log"></pre>
<script type="module" src="assets/index.js"></script></body></html>
)";

constexpr const char* kCss = R"(body { background: #20242c; color: #e8e8e8; font: 16px sans-serif; margin: 24px; }
h1.ok { color: #5fd35f; } h1.bad { color: #ff6b6b; }
)";

constexpr const char* kScript = R"JS(
const handler = window.webkit.messageHandlers.telvane;
const call = (cmd, args = {}) => handler.postMessage({ cmd, args });
const text = (e) => (e instanceof Error ? e.message : String(e));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const results = {};
const log = (line) => { document.getElementById("log").textContent += line + "\n"; };
const same = (a, b) => {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const ka = Object.keys(a).sort(), kb = Object.keys(b).sort();
  return same(ka.join("\u0000"), kb.join("\u0000")) && ka.every((k) => same(a[k], b[k]));
};
const check = (name, ok, detail) => {
  results[name] = ok ? true : detail === undefined ? false : detail;
  log(`${ok ? "ok  " : "FAIL"} ${name}${ok ? "" : " " + JSON.stringify(detail)}`);
};
const fails = async (cmd, args) => { try { await call(cmd, args); return "resolved"; } catch (e) { return text(e); } };
const within = (promise, ms) => Promise.race([promise, sleep(ms).then(() => "timeout")]);
async function until(fn, ms) {
  for (let waited = 0; waited < ms; waited += 50) { if (await fn()) return true; await sleep(50); }
  return false;
}

async function mainPage() {
  const odd = { s: "ä \"q\" '</script>", n: 5, list: [1, null, true] };
  const pong = await call("ping", odd);
  check("ping", same(pong, { pong: odd, window: "main" }), pong);
  check("no args", same(await handler.postMessage({ cmd: "ping" }), { pong: {}, window: "main" }));
  check("unknown command", (await fails("nope")) === "Command nope not found", await fails("nope"));
  check("name case", (await fails("PING")) === "Command PING not found");
  check("args not an object", (await fails("ping", [1])).startsWith("invalid args"));
  const refused = await fails("plugin:window|set_title", { title: "x" });
  check("refused built-in", refused === "Command plugin:window|set_title not allowed in window main", refused);
  check("unknown component", (await fails("plugin:nothing|here")).includes("not allowed"));

  const slow = await Promise.all([...Array(12).keys()].map((n) => call("slow", { n, ms: (12 - n) * 15 })));
  check("overlapping calls", slow.every((v, i) => v === i), slow);

  const evil = { text: "'); throw 1; //\u2028</script>${x}`", list: [1, null, true, 2.5], nested: { "a\"b": "c" } };
  let received = [];
  window.__TELVANE_EVENT__ = (name, payload) => received.push([name, payload]);
  await call("emit_event", { payload: evil });
  await sleep(200);
  check("no event before listen", received.length === 0, received);
  check("listen", (await call("plugin:event|listen", { event: "tick" })) === null);
  await call("emit_event", { payload: evil });
  await until(() => received.length > 0, 3000);
  check("event payload", received.length === 1 && received[0][0] === "tick" && same(received[0][1], evil), received);
  await call("plugin:event|unlisten", { event: "tick" });
  received = [];
  await call("emit_event", { payload: 1 });
  await sleep(200);
  check("unlisten", received.length === 0, received);

  const messages = [];
  window.__TELVANE_CHANNEL__ = (id, m) => messages.push([id, m]);
  const streamed = await call("plugin:echo|stream", { channel: 7 });
  await until(() => messages.length >= 3, 3000);
  check("component answer", same(streamed, { window: "main" }), streamed);
  check("channel order", same(messages, [
    [7, { event: "Started", data: { contentLength: 1000 } }],
    [7, { event: "Progress", data: { chunkLength: 333 } }],
    [7, { event: "Finished", data: {} }],
  ]), messages);

  for (const [path, type] of [["index.html", "text/html"], ["assets/index.js", "text/javascript"], ["assets/index.css", "text/css"]]) {
    const r = await fetch(path);
    const body = await r.text();
    check(`serves ${path}`, r.ok && (r.headers.get("content-type") || "").startsWith(type) && body.length > 20,
      [r.status, r.headers.get("content-type"), body.length]);
  }
  // A module fetched on first use, as the program's page loads its views: any file of the bundle,
  // whatever its name, is served as a script.
  const chunk = await import("./chunk-Lazy_42.js").then((m) => m.answer, (e) => text(e));
  check("dynamic import", chunk === 42, chunk);
  for (const path of ["assets/missing.js", "index.htm", "../index.html.br", "telvane://other/index.html"]) {
    let outcome;
    try { const r = await fetch(path); outcome = r.ok ? "served" : `status ${r.status}`; } catch (e) { outcome = "refused"; }
    check(`refuses ${path}`, outcome !== "served", outcome);
  }

  const saved = await call("plugin:fs|save_download", { name: "../trend log.csv", mime: "text/csv", text: "a,b\n1,2\n" });
  check("save download", same(saved, { path: "~/Downloads/trend log.csv" }), saved);
  const badName = await fails("plugin:fs|save_download", { name: "..", mime: "text/csv", text: "x" });
  check("save download bad name", badName === "Invalid file name: ..", badName);

  // Navigation away from the program's pages is refused; the page stays.
  location.href = "file:///etc/hostname";
  await sleep(400);
  window.open("http://127.0.0.1:9/");
  await sleep(200);
  check("navigation refused", location.href.startsWith("telvane://app/index.html"), location.href);

  const opened = await call("open_window", { label: "device-panel", url: "index.html#/sim" });
  check("second window", same(opened, { exists: true }), opened);
  const again = await fails("open_window", { label: "device-panel", url: "index.html#/sim" });
  check("one window per label", again.startsWith("create window:"), again);
  check("external window address refused",
    (await fails("open_window", { label: "x", url: "http://127.0.0.1:9/" })).startsWith("create window:"));
  check("panel ran and closed itself", await until(async () => {
    const s = await call("window_state", { label: "device-panel" });
    return s.reported && !s.open;
  }, 8000));

  await call("open_window", { label: "other", url: "index.html#/other" });
  check("other window ran", await until(async () => !(await call("window_state", { label: "other" })).open, 8000));

  // The configured size is the page's own: the menu bar comes on top of it.
  const innerSize = (w, h) => window.innerWidth === w && window.innerHeight === h;
  check("inner size", innerSize(1280, 820), [window.innerWidth, window.innerHeight]);
  const menu = await call("menu_labels");
  check("menu bar", same(menu, ["Telvane", "Telvane/About Telvane", "Telvane/Quit Telvane", "File",
    "File/Close Window", "Edit", "Edit/Undo", "Edit/Redo", "Edit/Cut", "Edit/Copy", "Edit/Paste",
    "Edit/Select All", "View", "View/Toggle Full Screen", "Window", "Window/Minimize", "Window/Maximize",
    "Window/Close Window", "Help", "Help/About Telvane"]), menu);
  const ok = Object.values(results).every((v) => v === true);
  document.getElementById("state").textContent = ok ? "all checks passed" : "checks failed";
  document.getElementById("state").className = ok ? "ok" : "bad";
  if (await call("should_restart")) { await call("report", { ok, restarting: true, results }); call("plugin:process|restart"); return; }
  await call("report", { ok, results, innerWidth: window.innerWidth, innerHeight: window.innerHeight });
  await call("menu_action", { name: "about" });
}

async function panelPage() {
  const pong = await call("ping", {});
  check("panel ping", same(pong, { pong: {}, window: "device-panel" }), pong);
  const innerSize = () => [window.innerWidth, window.innerHeight];
  check("panel inner size", same(innerSize(), [460, 720]), innerSize());
  check("panel center", (await call("plugin:window|center")) === null);
  const resized = new Promise((r) => window.addEventListener("resize", r, { once: true }));
  check("panel set_size", (await call("plugin:window|set_size", { width: 600, height: 700 })) === null);
  await within(resized, 3000);
  check("panel size set", same(innerSize(), [600, 700]), innerSize());
  check("panel set_size below minimum", (await call("plugin:window|set_size", { width: 10, height: 10 })) === null);
  await sleep(300);
  check("panel minimum", same(innerSize(), [380, 480]), innerSize());
  const ok = Object.values(results).every((v) => v === true);
  await call("panel_report", { ok, results });
  await call("plugin:window|close");
}

async function otherPage() {
  // Program commands work in any window; built-ins only in the granted ones.
  const pong = await call("ping", {});
  const refused = await fails("plugin:window|close");
  const ok = same(pong, { pong: {}, window: "other" }) && refused === "Command plugin:window|close not allowed in window other";
  await call("panel_report", { ok, other: true, refused });
  // It cannot close itself by command; the host closes it on this report.
}

const route = location.hash === "#/sim" ? panelPage : location.hash === "#/other" ? otherPage : mainPage;
route().catch((e) => call("report", { ok: false, error: text(e), results }));
)JS";

}  // namespace

std::vector<PageFile> test_page_files() {
  return {
      {"/index.html", "text/html", kHtml},
      {"/assets/index.js", "text/javascript", kScript},
      {"/assets/index.css", "text/css", kCss},
      {"/assets/chunk-Lazy_42.js", "text/javascript", "export const answer = 42;\n"},
  };
}

}  // namespace wv::test
