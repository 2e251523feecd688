import { act } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Listen } from "../bridge/commands";
import type { BacnetObjectDetail, CovNotification } from "../bridge/types";
import { fakeNative } from "../testing/fakeNative";
import { pendingCalls } from "../testing/pendingCalls";
import { SeriesPalette } from "./series";
import { useTrendStore, ValueBatchMs } from "./TrendStore";

const native = pendingCalls();
const { answer, madeOf, made, take } = native;

// The COV event, driven by the test.
let covHandler: ((n: CovNotification) => void) | null;
let unlistens: number;
const listenCov: Listen<"cov-notification"> = async (handler) => {
  covHandler = handler;
  return () => {
    unlistens++;
    covHandler = null;
  };
};
const bridge = fakeNative();
bridge.invoke.mockImplementation(native.call);
bridge.listen.mockImplementation(async (event, handler) => {
  if (event !== "cov-notification") throw new Error(`unexpected listen to ${event}`);
  return listenCov(handler);
});
const { renderHook } = bridge;
const notify = (type: string, instance: number, raw_value: string) =>
  act(() =>
    covHandler?.({
      subscriber_process_identifier: 1,
      initiating_device_identifier: 100,
      monitored_object_type: type,
      monitored_object_instance: instance,
      time_remaining: 3600,
      values: [{ property_name: "presentValue", value: "Null", raw_value }],
      timestamp: 0,
    }),
  );

const detail = (present_value: string | null, pv85?: string): BacnetObjectDetail => ({
  object_type: "analogInput",
  object_instance: 1,
  present_value,
  properties:
    pv85 === undefined
      ? []
      : [{ property_name: "presentValue", property_identifier: 85, value: "Null", raw_value: pv85 }],
});

const ai = (instance: number) => ({ type: "analogInput", instance });

function setup(connected = true) {
  return renderHook(({ connected }) => useTrendStore(connected), { initialProps: { connected } });
}
type Hook = ReturnType<typeof setup>;
const values = (h: Hook, key: string) => h.result.current.series.find((s) => s.key === key)?.points.map((p) => p.v);
const tick = (ms: number) => act(async () => void vi.advanceTimersByTime(ms));
/** Lets the values that arrived reach the series. */
const settle = () => tick(ValueBatchMs);

beforeEach(() => {
  vi.useFakeTimers();
  native.clear();
  covHandler = null;
  unlistens = 0;
});
afterEach(() => vi.useRealTimers());

describe("series", () => {
  it("toggle adds, and removes what is there; colours follow the count at adding", () => {
    const h = setup();
    act(() => {
      h.result.current.toggle(ai(1), "One");
      h.result.current.toggle(ai(2), "Two");
      h.result.current.toggle(ai(3), "Three");
    });
    expect(h.result.current.series.map((s) => [s.key, s.name, s.color, s.source])).toEqual([
      ["analogInput:1", "One", SeriesPalette[0], "poll"],
      ["analogInput:2", "Two", SeriesPalette[1], "poll"],
      ["analogInput:3", "Three", SeriesPalette[2], "poll"],
    ]);
    act(() => h.result.current.toggle(ai(2), "ignored"));
    act(() => h.result.current.toggle(ai(4), "Four"));
    expect(h.result.current.series.map((s) => [s.key, s.color])).toEqual([
      ["analogInput:1", SeriesPalette[0]],
      ["analogInput:3", SeriesPalette[2]],
      ["analogInput:4", SeriesPalette[2]],
    ]);
    act(() => h.result.current.remove("analogInput:1"));
    expect(h.result.current.hasSeries).toBe(true);
    act(() => {
      h.result.current.remove("analogInput:3");
      h.result.current.remove("analogInput:4");
    });
    expect(h.result.current.hasSeries).toBe(false);
  });

  it("a disconnect empties the trend and the next connection starts empty", async () => {
    const h = setup();
    act(() => h.result.current.toggle(ai(1), "One"));
    h.rerender({ connected: false });
    expect(h.result.current.series).toEqual([]);
    h.rerender({ connected: true });
    expect(h.result.current.series).toEqual([]);
  });
});

describe("polling", () => {
  it.each<[string, BacnetObjectDetail | null, number[]]>([
    ["present_value", detail("21.5 °C"), [21.5]],
    ["the Present_Value entry", detail(null, "19.25"), [19.25]],
    ["a state text", detail("active"), []],
    ["no value at all", detail(null), []],
    ["no answer", null, []],
  ])("a read with %s adds its number, or nothing", async (_, answerValue, expected) => {
    const h = setup();
    act(() => h.result.current.toggle(ai(1), "One"));
    await tick(1000);
    expect(madeOf("read_object_properties")).toEqual([{ objectType: "analogInput", objectInstance: 1 }]);
    await answer("read_object_properties", answerValue);
    await settle();
    expect(values(h, "analogInput:1")).toEqual(expected);
  });

  it("starts a series' next read only once its last one has ended", async () => {
    const h = setup();
    act(() => {
      h.result.current.setPollMs(50);
      h.result.current.toggle(ai(1), "One");
      h.result.current.toggle(ai(2), "Two");
    });
    await tick(100);
    expect(madeOf("read_object_properties")).toHaveLength(2);
    // A silent device: many intervals pass, no call piles up.
    await tick(2000);
    expect(madeOf("read_object_properties")).toHaveLength(2);
    // One answers: only that one is read again, at the next tick (every 100 ms, not 50).
    await act(async () => take("read_object_properties", (a) => a.objectInstance === 2).resolve(detail("3")));
    await tick(99);
    expect(madeOf("read_object_properties")).toHaveLength(2);
    await tick(1);
    expect(madeOf("read_object_properties").map((a) => a.objectInstance)).toEqual([1, 2, 2]);
    // A failed read also ends: the series is read again.
    await act(async () => take("read_object_properties", (a) => a.objectInstance === 1).reject("Timeout"));
    await tick(100);
    expect(madeOf("read_object_properties").map((a) => a.objectInstance)).toEqual([1, 2, 2, 1]);
    expect(values(h, "analogInput:2")).toEqual([3]);
    expect(values(h, "analogInput:1")).toEqual([]);
  });

  it("values arriving together reach the series in one change, each at the time it arrived", async () => {
    let renders = 0;
    const h = renderHook(() => {
      renders++;
      return useTrendStore(true);
    });
    act(() => {
      h.result.current.toggle(ai(1), "One");
      h.result.current.toggle(ai(2), "Two");
    });
    await tick(1000);
    const t0 = Date.now();
    await act(async () => take("read_object_properties", (a) => a.objectInstance === 1).resolve(detail("1")));
    await tick(5);
    await act(async () => take("read_object_properties", (a) => a.objectInstance === 2).resolve(detail("2")));
    const before = renders;
    await settle();
    expect(renders - before).toBe(1);
    const times = h.result.current.series.map((s) => s.points.map((p) => p.t - t0));
    expect(times).toEqual([[0], [5]]);
  });

  it.each<[string, (h: Hook) => void]>([
    ["the connection ended", (h) => h.rerender({ connected: false })],
    ["the interval changed", (h) => act(() => h.result.current.setPollMs(500))],
  ])("drops an answer that arrives after %s", async (_, change) => {
    const h = setup();
    act(() => h.result.current.toggle(ai(1), "One"));
    await tick(1000);
    change(h);
    await answer("read_object_properties", detail("5"));
    await settle();
    expect(values(h, "analogInput:1") ?? []).toEqual([]);
  });

  it("does not poll while not connected", async () => {
    const h = setup(false);
    act(() => h.result.current.toggle(ai(1), "One"));
    await tick(5000);
    expect(made).toEqual([]);
  });
});

describe("COV", () => {
  it("starts the listener on every connection and stops listening when it ends", async () => {
    const h = setup();
    await act(async () => {});
    expect(madeOf("start_cov_listener")).toHaveLength(1);
    expect(covHandler).not.toBeNull();
    h.rerender({ connected: false });
    expect(unlistens).toBe(1);
    h.rerender({ connected: true });
    await act(async () => {});
    expect(madeOf("start_cov_listener")).toHaveLength(2);
  });

  it("a notification for a polled series changes nothing", async () => {
    const h = setup();
    act(() => h.result.current.toggle(ai(1), "One"));
    await act(async () => {});
    notify("analogInput", 1, "42");
    await settle();
    expect(values(h, "analogInput:1")).toEqual([]);
  });

  it("a COV series is subscribed, takes its notifications, and is unsubscribed when it leaves", async () => {
    const h = setup();
    act(() => {
      h.result.current.toggle(ai(1), "One");
      h.result.current.toggle(ai(2), "Two");
    });
    await tick(1000);
    await answer("read_object_properties", detail("7"));
    act(() => h.result.current.setSource("analogInput:1", "cov"));
    expect(values(h, "analogInput:1")).toEqual([]); // switching clears the points
    expect(madeOf("subscribe_cov_cmd")).toEqual([
      { objectType: "analogInput", objectInstance: 1, lifetime: 3600, confirmed: false },
    ]);

    notify("analogInput", 1, "42.5 °C");
    notify("analogInput", 1, "on");
    notify("analogInput", 9, "1");
    await settle();
    expect(values(h, "analogInput:1")).toEqual([42.5]);
    // The COV series is no longer polled.
    const before = madeOf("read_object_properties").length;
    await answer("read_object_properties", detail("8"));
    await tick(3000);
    expect(
      madeOf("read_object_properties")
        .slice(before)
        .map((a) => a.objectInstance),
    ).toEqual([2]);

    act(() => h.result.current.setSource("analogInput:1", "poll"));
    expect(madeOf("unsubscribe_cov_cmd")).toEqual([{ objectType: "analogInput", objectInstance: 1 }]);
    act(() => h.result.current.setSource("analogInput:2", "cov"));
    act(() => h.result.current.remove("analogInput:2"));
    expect(madeOf("subscribe_cov_cmd")).toHaveLength(2);
    expect(madeOf("unsubscribe_cov_cmd")).toEqual([
      { objectType: "analogInput", objectInstance: 1 },
      { objectType: "analogInput", objectInstance: 2 },
    ]);
  });
});
