import { describe, expect, it } from "vitest";
import { bindCommands, type Commands, type Invoke } from "./commands";
// The keys the native side reads and those it ignores, generated from the contract it is built
// from: a name or key that drifts on either side fails here.
import { commandCount, ignoredArgKeys, nativeArgKeys } from "./contract";

/** What each page function sends: the command name and the argument keys. */
function pageCommands(): Map<string, string[]> {
  const sent = new Map<string, string[]>();
  const record = ((name: string, args?: Record<string, unknown>) => {
    if (sent.has(name)) throw new Error(`${name} sent by two functions`);
    sent.set(name, Object.keys(args ?? {}));
    return Promise.resolve(null);
  }) as Invoke;
  const commands = bindCommands(record);
  for (const fn of Object.values(commands) as ((...args: unknown[]) => Promise<unknown>)[]) void fn();
  expect(sent.size).toBe(Object.keys(commands satisfies Commands).length);
  return sent;
}

describe("commands", () => {
  const native = new Map<string, readonly string[]>(Object.entries(nativeArgKeys));
  const ignored = new Map<string, readonly string[]>(Object.entries(ignoredArgKeys));
  const page = pageCommands();

  it("has every row of the native table", () => {
    expect(native.size).toBe(commandCount);
    expect(native.get("read_trend_log")).toEqual(["objectInstance", "startIndex", "count"]);
  });

  it("has one function for every native command and none for another name", () => {
    expect([...page.keys()].sort()).toEqual([...native.keys()].sort());
  });

  it.each([...native.keys()])("%s sends the native argument keys", (name) => {
    const expected = [...(native.get(name) ?? []), ...(ignored.get(name) ?? [])];
    expect([...(page.get(name) ?? [])].sort()).toEqual(expected.sort());
  });
});
