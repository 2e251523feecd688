import { afterEach, describe, expect, it, vi } from "vitest";
import { invoke } from "./index";

afterEach(() => vi.unstubAllGlobals());

const answer = (status: number, body: string) =>
  vi.fn().mockResolvedValue(new Response(body, { status, headers: { "Content-Type": "application/json" } }));

describe("bridge over the headless host", () => {
  it("POSTs the args to /invoke/NAME", async () => {
    const fetch = answer(200, '{"port":47808}');
    vi.stubGlobal("fetch", fetch);
    await expect(invoke("sim_start", { port: 1 })).resolves.toEqual({ port: 47808 });
    const [url, init] = fetch.mock.calls[0];
    expect(url).toBe("/invoke/sim_start");
    expect(init).toMatchObject({ method: "POST", body: '{"port":1}' });
  });

  it.each([
    [400, '{"error":"Not connected"}', "Not connected"],
    [400, "not json", "not json"],
    [500, "{}", "{}"],
  ])("status %i with %s rejects with %j", async (status, body, text) => {
    vi.stubGlobal("fetch", answer(status, body));
    await expect(invoke("write_tag")).rejects.toBe(text);
  });

  it("answers the event built-ins itself", async () => {
    const fetch = vi.fn();
    vi.stubGlobal("fetch", fetch);
    await expect(invoke("plugin:event|listen", { event: "x" })).resolves.toBeNull();
    expect(fetch).not.toHaveBeenCalled();
  });
});
