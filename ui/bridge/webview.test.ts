// Any page not served over http: uses the web view transport (telvane:// in the real window).
// @vitest-environment-options {"url": "https://app.invalid/index.html"}
import { beforeEach, describe, expect, it, vi } from "vitest";
import { invoke, listen, saveFile, updater } from "./index";

const postMessage = vi.fn();
beforeEach(() => {
  postMessage.mockReset();
  window.webkit = { messageHandlers: { telvane: { postMessage } } };
});

describe("bridge over the web view", () => {
  it("posts {cmd, args} and resolves with the answer", async () => {
    postMessage.mockResolvedValue([1, 2]);
    await expect(invoke("read_tags", { tags: [] })).resolves.toEqual([1, 2]);
    expect(postMessage).toHaveBeenCalledWith({ cmd: "read_tags", args: { tags: [] } });
  });

  it.each([
    [new Error("Not connected"), "Not connected"],
    ["Timeout: x", "Timeout: x"],
  ])("rejects with the error text of %j", async (err, text) => {
    postMessage.mockRejectedValue(err);
    await expect(invoke("connect", {})).rejects.toBe(text);
  });

  it("listens once per event name and delivers by __TELVANE_EVENT__", async () => {
    postMessage.mockResolvedValue(null);
    const a = vi.fn();
    const b = vi.fn();
    const stopA = await listen("sim-tick", a);
    const stopB = await listen("sim-tick", b);
    expect(postMessage.mock.calls.filter((c) => c[0].cmd === "plugin:event|listen")).toEqual([
      [{ cmd: "plugin:event|listen", args: { event: "sim-tick" } }],
    ]);
    window.__TELVANE_EVENT__!("sim-tick", { port: 1 });
    window.__TELVANE_EVENT__!("sim-written", { key: "x" });
    expect(a).toHaveBeenCalledWith({ port: 1 });
    expect(b).toHaveBeenCalledOnce();
    stopA();
    stopA();
    window.__TELVANE_EVENT__!("sim-tick", { port: 2 });
    expect(a).toHaveBeenCalledOnce();
    expect(b).toHaveBeenCalledTimes(2);
    expect(postMessage.mock.calls.some((c) => c[0].cmd === "plugin:event|unlisten")).toBe(false);
    stopB();
    expect(postMessage).toHaveBeenLastCalledWith({ cmd: "plugin:event|unlisten", args: { event: "sim-tick" } });
  });

  it("saves through plugin:fs|save_download and reports the answered path", async () => {
    postMessage.mockResolvedValue({ path: "~/Downloads/log.csv" });
    await expect(saveFile("log.csv", "text/csv", "a,b")).resolves.toEqual({ path: "~/Downloads/log.csv" });
    expect(postMessage).toHaveBeenCalledWith({
      cmd: "plugin:fs|save_download",
      args: { name: "log.csv", mime: "text/csv", text: "a,b" },
    });
  });

  it.each([
    ["a refusal", () => postMessage.mockRejectedValue("No space left on device"), "No space left on device"],
    ["an answer without a path", () => postMessage.mockResolvedValue(null), "No path in the answer"],
  ])("a save fails on %s", async (_what, arrange, text) => {
    arrange();
    await expect(saveFile("log.csv", "text/csv", "x")).rejects.toBe(text);
  });

  it("routes download progress from its channel, then closes it", async () => {
    let finish!: (v: unknown) => void;
    postMessage.mockImplementation(({ cmd }: { cmd: string }) =>
      cmd === "plugin:updater|check"
        ? Promise.resolve({ version: "1.2.0", notes: null, current_version: "1.1.0", pub_date: null, raw: {} })
        : new Promise((r) => (finish = r)),
    );
    const update = (await updater.check())!;
    expect(update).toMatchObject({ version: "1.2.0", notes: "", currentVersion: "1.1.0" });
    const events: unknown[] = [];
    const done = update.downloadAndInstall((e) => events.push(e));
    const { args } = postMessage.mock.calls.at(-1)![0] as { args: { channel: number } };
    window.__TELVANE_CHANNEL__!(args.channel, { event: "Started", data: { contentLength: 10 } });
    window.__TELVANE_CHANNEL__!(args.channel + 1000, { event: "Finished", data: {} });
    finish(null);
    await done;
    window.__TELVANE_CHANNEL__!(args.channel, { event: "Finished", data: {} });
    expect(events).toEqual([{ event: "Started", data: { contentLength: 10 } }]);
  });
});
