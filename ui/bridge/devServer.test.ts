// The development server's page in a development build's window: served over http:, yet the
// web view transport, since the window has the native message handler.
// @vitest-environment-options {"url": "http://localhost:1420/#/sim"}
import { beforeEach, describe, expect, it, vi } from "vitest";
import { invoke, listen } from "./index";

const postMessage = vi.fn();
const fetch = vi.fn();
beforeEach(() => {
  postMessage.mockReset().mockResolvedValue(null);
  vi.stubGlobal("fetch", fetch);
  window.webkit = { messageHandlers: { telvane: { postMessage } } };
});

describe("bridge on the development server's page", () => {
  it("calls commands and listens through the web view, not the headless host", async () => {
    postMessage.mockResolvedValueOnce(false);
    await expect(invoke("sim_status")).resolves.toBe(false);
    await listen("sim-tick", () => undefined);
    expect(postMessage.mock.calls).toEqual([
      [{ cmd: "sim_status", args: {} }],
      [{ cmd: "plugin:event|listen", args: { event: "sim-tick" } }],
    ]);
    expect(fetch).not.toHaveBeenCalled();
  });

  it("is the headless host's page without the handler", async () => {
    window.webkit = undefined;
    fetch.mockResolvedValue(new Response("true", { status: 200 }));
    await expect(invoke("sim_status")).resolves.toBe(true);
    expect(fetch).toHaveBeenCalledWith("/invoke/sim_status", expect.objectContaining({ method: "POST" }));
    expect(postMessage).not.toHaveBeenCalled();
  });
});
