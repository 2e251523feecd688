import { describe, expect, it } from "vitest";
import { bindEvents, type Events } from "./commands";

describe("events", () => {
  // The names the native side emits; a listener under another name would never hear them.
  it.each<[keyof Events, string]>([
    ["covNotification", "cov-notification"],
    ["simTick", "sim-tick"],
    ["simWritten", "sim-written"],
  ])("%s listens to %s and hands on its payloads", async (listener, name) => {
    const heard: unknown[] = [];
    const asked: string[] = [];
    let deliver: (payload: unknown) => void = () => undefined;
    const events = bindEvents(async (event, handler) => {
      asked.push(event);
      deliver = handler as (payload: unknown) => void;
      return () => undefined;
    });
    await events[listener]((p: unknown) => heard.push(p));
    deliver({ n: 1 });
    expect(asked).toEqual([name]);
    expect(heard).toEqual([{ n: 1 }]);
  });
});
