import { spawn, type ChildProcess } from "node:child_process";
import { existsSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const StartTimeoutMs = 15_000;

// Starts the headless host on an ephemeral loopback port and hands its address to the
// tests through TELVANE_URL (and its process id through TELVANE_PID); the returned function
// stops it.
export default async function globalSetup(): Promise<() => Promise<void>> {
  const binary = path.resolve(here, "..", process.env.TELVANE_HEADLESS ?? "../build/app/telvane-headless");
  if (!existsSync(binary)) throw new Error(`telvane-headless not found at ${binary} (set TELVANE_HEADLESS)`);

  const child = spawn(binary, ["--port", "0"], { stdio: ["ignore", "pipe", "pipe"] });
  const url = await new Promise<string>((resolve, reject) => {
    let seen = "";
    const timer = setTimeout(
      () => reject(new Error(`no listening line within ${StartTimeoutMs} ms:\n${seen}`)),
      StartTimeoutMs,
    );
    const onData = (chunk: Buffer) => {
      seen += chunk.toString();
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(seen);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    };
    child.stdout!.on("data", onData);
    child.stderr!.on("data", onData);
    child.once("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`telvane-headless exited with ${code}:\n${seen}`));
    });
  });
  process.env.TELVANE_URL = url;
  process.env.TELVANE_PID = String(child.pid);
  return () => stop(child);
}

function stop(child: ChildProcess): Promise<void> {
  if (child.exitCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const force = setTimeout(() => child.kill("SIGKILL"), 3_000);
    child.once("exit", () => {
      clearTimeout(force);
      resolve();
    });
    child.kill("SIGTERM");
  });
}
