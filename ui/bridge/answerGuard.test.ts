import { act, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { AnswerGuard, listenWhile, useAnswerGuard } from "./answerGuard";

describe("AnswerGuard", () => {
  it("a new round drops the earlier ones; joining the current round starts none", () => {
    const guard = new AnswerGuard();
    const first = guard.next();
    const joined = guard.current();
    expect([first(), joined()]).toEqual([true, true]);
    const second = guard.next();
    expect([first(), joined(), second()]).toEqual([false, false, true]);
  });

  it("hiding drops every answer on its way, also after the view is shown again", () => {
    const guard = new AnswerGuard();
    const before = guard.next();
    guard.hide();
    expect([before(), guard.current()()]).toEqual([false, false]);
    guard.show();
    expect([before(), guard.next()()]).toEqual([false, true]);
  });
});

describe("listenWhile", () => {
  type Step = "resolve" | "stop" | "end round";
  it.each<[Step[], number]>([
    [["resolve"], 0],
    [["resolve", "stop"], 1],
    [["stop", "resolve"], 1],
    [["end round", "resolve"], 1],
    [["resolve", "end round"], 0],
    [["resolve", "stop", "stop"], 1],
  ])("%j unlistens %i time(s)", async (steps, unlistens) => {
    const guard = new AnswerGuard();
    const unlisten = vi.fn();
    let resolve!: (u: () => void) => void;
    const stop = listenWhile(guard.next(), new Promise((r) => (resolve = r)));
    for (const step of steps) {
      if (step === "resolve") resolve(unlisten);
      else if (step === "stop") stop();
      else guard.next();
      await Promise.resolve();
    }
    expect(unlisten).toHaveBeenCalledTimes(unlistens);
  });

  it("a listener that could not be set up leaves nothing to stop", async () => {
    const stop = listenWhile(new AnswerGuard().next(), Promise.reject("no bridge"));
    await Promise.resolve();
    expect(stop).not.toThrow();
  });
});

describe("useAnswerGuard", () => {
  it.each([
    ["mounted once", false],
    ["strict mode, mounted twice", true],
  ])("keeps answers while shown and drops them once gone (%s)", (_, reactStrictMode) => {
    const { result, unmount } = renderHook(() => useAnswerGuard(), { reactStrictMode });
    const stillCurrent = result.current.next();
    expect(stillCurrent()).toBe(true);
    act(() => unmount());
    expect(stillCurrent()).toBe(false);
  });
});
