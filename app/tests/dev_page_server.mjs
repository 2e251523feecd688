// Stands in for `npm run dev` in the development build's window test: serves a small page on
// 127.0.0.1:1420 that calls the native side and posts what it got back to /report. Prints one
// line per request ("GET HOST PATH") and per report ("REPORT TEXT").
import http from "node:http";

const page = `<!doctype html>
<meta charset="utf-8"><title>dev page</title><body>development page</body>
<script>
const native = window.webkit.messageHandlers.telvane;
const call = (cmd, args = {}) => native.postMessage({ cmd, args });
const report = (text) => fetch("/report", { method: "POST", body: text });
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function main() {
  if (location.hash === "#/sim") {
    await report("panel " + location.href + " sim_status " + JSON.stringify(await call("sim_status")));
    return;
  }
  window.__TELVANE_EVENT__ = (name, payload) => report("event " + name + " " + JSON.stringify(payload));
  await call("plugin:event|listen", { event: "dev-check" });
  await report("main " + location.href + " sim_status " + JSON.stringify(await call("sim_status")));
  await call("plugin:event|emit", { event: "dev-check", payload: { n: 1 } });
  await call("open_device_panel");
  // Another origin of the same server is not one of the program's pages.
  location.href = "http://127.0.0.1:1420/elsewhere";
  await sleep(1000);
  await report("stayed " + location.href);
}
main().catch((e) => report("error " + e));
</script>
`;

const server = http.createServer((req, res) => {
  if (req.method === "POST" && req.url === "/report") {
    let body = "";
    req.on("data", (chunk) => (body += chunk));
    req.on("end", () => {
      console.log(`REPORT ${body}`);
      res.end();
    });
    return;
  }
  console.log(`${req.method} ${req.headers.host} ${req.url}`);
  res.writeHead(200, { "Content-Type": "text/html" });
  res.end(page);
});
server.on("error", (e) => {
  console.log(`FAILED ${e.message}`);
  process.exit(2);
});
server.listen(1420, "127.0.0.1", () => console.log("LISTENING"));
// Bounded: the test ends it long before.
setTimeout(() => process.exit(0), 170000).unref();
