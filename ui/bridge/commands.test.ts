import { describe, expect, it } from "vitest";
import { bindCommands, type Commands, type Invoke } from "./commands";
// The keys the native side reads, generated from the contract it is built from: a name or key
// that drifts on either side fails here.
import { nativeArgKeys } from "./contract";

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

// Keys the page sends that the native side reads no further: the alarm panel asks per row,
// the device answers for all its objects.
const ignoredByNative: Record<string, string[]> = { get_event_information: ["objectType", "objectInstance"] };

describe("commands", () => {
  const native = new Map<string, readonly string[]>(Object.entries(nativeArgKeys));
  const page = pageCommands();

  it("has all 26 rows of the native table", () => {
    expect(native.size).toBe(26);
    expect(native.get("read_trend_log")).toEqual(["objectInstance", "startIndex", "count"]);
  });

  it("has one function for every native command and none for another name", () => {
    expect([...page.keys()].sort()).toEqual([...native.keys()].sort());
  });

  it.each([...native.keys()])("%s sends the native argument keys", (name) => {
    const expected = [...(native.get(name) ?? []), ...(ignoredByNative[name] ?? [])];
    expect([...(page.get(name) ?? [])].sort()).toEqual(expected.sort());
  });
});
