import { act } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { fakeNative } from "../testing/fakeNative";
import { pendingCalls } from "../testing/pendingCalls";
import { useConnectionStore, type ErrorOrigin } from "./ConnectionStore";
import { DefaultTags } from "./tags";

// Every call waits until the test answers it, so answers can come in any order.
const native = pendingCalls();
const calls = native.waiting;
const { answer, fail } = native;
const bridge = fakeNative();
bridge.invoke.mockImplementation(native.call);

const config = { id: "127.0.0.1:7", ip: "127.0.0.1", port: 47808, device_id: 7 };
let errors: [string, ErrorOrigin][];

function setup() {
  return bridge.renderHook(() => useConnectionStore({ onError: (text, origin) => errors.push([text, origin]) }));
}
const state = (r: ReturnType<typeof setup>["result"]) => {
  const { connected, loading, values, error } = r.current;
  return { connected, loading, values, error };
};

beforeEach(() => {
  native.clear();
  errors = [];
});

describe("connect", () => {
  it("connects, and a failure sets the error and leaves connected false", async () => {
    const { result } = setup();
    let ok: Promise<boolean>;
    act(() => void (ok = result.current.connect(config)));
    expect(calls[0]).toMatchObject({ name: "connect", args: { config } });
    expect(state(result)).toMatchObject({ loading: true, connected: false });
    await answer("connect");
    await expect(ok!).resolves.toBe(true);
    expect(state(result)).toMatchObject({ loading: false, connected: true, error: null });

    act(() => void (ok = result.current.connect(config)));
    await fail("connect", "Connection failed: x");
    await expect(ok!).resolves.toBe(false);
    expect(state(result)).toMatchObject({ loading: false, connected: false, error: "Connection failed: x" });
  });

  it("logs every failed connect, the same text too, since connect empties the error first", async () => {
    const { result } = setup();
    for (let i = 0; i < 2; i++) {
      act(() => void result.current.connect(config));
      await fail("connect", "Connection failed: same");
    }
    expect(errors).toEqual([
      ["Connection failed: same", "connect"],
      ["Connection failed: same", "connect"],
    ]);
  });

  it("cancel: a late failure changes nothing and is told to the caller", async () => {
    const { result } = setup();
    let attempt: ReturnType<typeof result.current.connectAttempt>;
    act(() => void (attempt = result.current.connectAttempt(config)));
    act(() => result.current.cancel());
    expect(state(result)).toEqual({ connected: false, loading: false, values: [], error: null });
    await fail("connect", "Connection failed: late");
    await expect(attempt!).resolves.toEqual({ ok: false, cancelled: true, error: "Connection failed: late" });
    expect(state(result)).toEqual({ connected: false, loading: false, values: [], error: null });
    expect(errors).toEqual([]);
  });

  it("cancel: a late success is disconnected at once and the page stays not connected", async () => {
    const { result } = setup();
    let attempt: ReturnType<typeof result.current.connectAttempt>;
    act(() => void (attempt = result.current.connectAttempt(config)));
    act(() => result.current.cancel());
    await answer("connect");
    await expect(attempt!).resolves.toEqual({ ok: false, cancelled: true, error: null });
    expect(calls.map((c) => c.name)).toEqual(["disconnect"]);
    expect(state(result)).toEqual({ connected: false, loading: false, values: [], error: null });
    // Its failure, like its answer, is of no concern to the page.
    await fail("disconnect", "whatever");
    expect(state(result).error).toBeNull();
  });

  it("a connect after a cancel clears the flag: the old attempt's late answer counts as the new one's", async () => {
    const { result } = setup();
    act(() => void result.current.connect(config));
    act(() => result.current.cancel());
    let second: Promise<boolean>;
    act(() => void (second = result.current.connect({ ...config, port: 47809 })));
    await answer("connect"); // the first attempt's answer
    expect(state(result)).toMatchObject({ connected: true, loading: false });
    expect(calls.map((c) => c.name)).toEqual(["connect"]); // no disconnect: the page wants this connection
    await fail("connect", "Connection failed: second");
    await expect(second!).resolves.toBe(false);
    expect(state(result)).toMatchObject({ connected: false, error: "Connection failed: second" });
  });
});

describe("disconnect", () => {
  it("ignores a failure and empties values", async () => {
    const { result } = setup();
    act(() => void result.current.readTags(DefaultTags));
    await answer("read_tags", [{ Float64: 1 }]);
    act(() => void result.current.connect(config));
    await answer("connect");
    let done: Promise<void>;
    act(() => void (done = result.current.disconnect()));
    expect(state(result).connected).toBe(true); // until the native answer
    await fail("disconnect", "boom");
    await expect(done!).resolves.toBeUndefined();
    expect(state(result)).toEqual({ connected: false, loading: false, values: [], error: null });
  });
});

describe("readTags and writeTag", () => {
  it("a read keeps its values on failure and answers an empty list", async () => {
    const { result } = setup();
    let read: Promise<unknown>;
    act(() => void (read = result.current.readTags(DefaultTags)));
    expect(calls[0]).toMatchObject({ name: "read_tags", args: { tags: DefaultTags } });
    await answer("read_tags", [{ Float64: 21.5 }]);
    await expect(read!).resolves.toEqual([{ Float64: 21.5 }]);
    act(() => void (read = result.current.readTags(DefaultTags)));
    await fail("read_tags", "Not connected");
    await expect(read!).resolves.toEqual([]);
    expect(state(result)).toMatchObject({ values: [{ Float64: 21.5 }], error: "Not connected" });
  });

  it("reports an error only when it changes to a different text", async () => {
    const { result } = setup();
    const tag = DefaultTags[3];
    const steps: [() => Promise<unknown>, string, string | null][] = [
      [() => result.current.writeTag(tag, { Float64: 1 }), "write_tag", "Not connected"],
      [() => result.current.readTags(DefaultTags), "read_tags", "Not connected"],
      [() => result.current.writeTag(tag, { Float64: 2 }), "write_tag", "Not connected"],
      [() => result.current.writeTag(tag, { Float64: 3 }), "write_tag", "Write failed: other"],
      [() => result.current.writeTag(tag, { Float64: 4 }), "write_tag", null],
      [() => result.current.writeTag(tag, { Float64: 5 }), "write_tag", "Write failed: other"],
    ];
    for (const [start, name, error] of steps) {
      act(() => void start());
      await (error === null ? answer(name) : fail(name, error));
    }
    expect(errors).toEqual([
      ["Not connected", "writeTag"],
      ["Write failed: other", "writeTag"],
      ["Write failed: other", "writeTag"],
    ]);
    expect(state(result).error).toBe("Write failed: other");
  });

  it("sees changes in call order even when answers land before a render", async () => {
    const { result } = setup();
    const tag = DefaultTags[0];
    act(() => {
      void result.current.writeTag(tag, { Float64: 1 });
      void result.current.writeTag(tag, { Float64: 2 });
      void result.current.writeTag(tag, { Float64: 3 });
    });
    await act(async () => {
      native.take("write_tag").reject("A");
      native.take("write_tag").resolve(null);
      native.take("write_tag").reject("A");
    });
    expect(errors.map((e) => e[0])).toEqual(["A", "A"]);
  });
});
