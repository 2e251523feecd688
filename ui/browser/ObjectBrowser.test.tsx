import { act, cleanup, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeNative } from "../testing/fakeNative";
import type { BacnetObjectDetail, BacnetObjectInfo } from "../bridge/types";
import { ObjectBrowser } from "./ObjectBrowser";

const { invoke, render } = fakeNative();

type Handler = (args: Record<string, unknown>) => unknown;
function answer(handlers: Record<string, Handler>) {
  invoke.mockImplementation(async (name: string, args: Record<string, unknown> = {}) => {
    const h = handlers[name];
    if (!h) throw `unexpected ${name}`;
    return h(args);
  });
}

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const obj = (object_type: string, object_instance: number): BacnetObjectInfo => ({
  object_type,
  object_instance,
  object_name: null,
});

const detail = (
  object_type: string,
  object_instance: number,
  properties: BacnetObjectDetail["properties"],
  extra: Partial<BacnetObjectDetail> = {},
): BacnetObjectDetail => ({
  object_type,
  object_instance,
  properties,
  ...extra,
});

const pv = (value: BacnetObjectDetail["properties"][number]["value"]) => ({
  property_name: "presentValue",
  property_identifier: 85,
  value,
  raw_value: "",
});

const flush = () => act(async () => {});

beforeEach(() => {
  invoke.mockReset();
});
afterEach(cleanup);

async function browseWith(
  objects: BacnetObjectInfo[],
  handlers: Record<string, Handler> = {},
  props: Partial<Parameters<typeof ObjectBrowser>[0]> = {},
) {
  answer({ browse_objects: () => objects, ...handlers });
  render(<ObjectBrowser trendKeys={new Set()} {...props} />);
  fireEvent.click(screen.getByRole("button", { name: "Browse Objects" }));
  await flush();
}

describe("ObjectBrowser tree", () => {
  it("does not browse by itself and says so", () => {
    render(<ObjectBrowser trendKeys={new Set()} />);
    expect(invoke).not.toHaveBeenCalled();
    expect(screen.getByText("No objects loaded")).toBeTruthy();
    expect(screen.getByText("Select an object to inspect")).toBeTruthy();
  });

  it("groups by first occurrence, closed, and lists a group sorted by instance", async () => {
    await browseWith([obj("binaryValue", 3), obj("analogInput", 2), obj("binaryValue", 1)]);
    const heads = screen.getAllByRole("treeitem").map((e) => e.textContent);
    expect(heads).toEqual(["Binary Value2", "Analog Input1"]);
    expect(screen.queryByText("Binary Value 1")).toBeNull();

    fireEvent.click(screen.getByText("Binary Value"));
    const rows = document.querySelectorAll(".object-row");
    expect([...rows].map((r) => r.querySelector(".object-row-label")?.textContent)).toEqual([
      "Binary Value 1",
      "Binary Value 3",
    ]);

    fireEvent.click(screen.getByText("Binary Value"));
    expect(document.querySelectorAll(".object-row")).toHaveLength(0);
  });

  it("shows an unknown type by its own text with the box icon", async () => {
    await browseWith([obj("Loop", 4)]);
    const head = screen.getByText("Loop").closest(".object-group-head")!;
    expect(head.querySelector("[data-icon]")?.getAttribute("data-icon")).toBe("box");
  });

  it("shows Browsing… while a browse runs and the failure text after", async () => {
    const pending = deferred<BacnetObjectInfo[]>();
    answer({ browse_objects: () => pending.promise });
    render(<ObjectBrowser trendKeys={new Set()} />);
    fireEvent.click(screen.getByRole("button", { name: "Browse Objects" }));
    const button = screen.getByRole("button", { name: "Browsing…" }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    expect(screen.queryByText("No objects loaded")).toBeNull();
    await act(async () => pending.reject("Not connected"));
    expect(screen.getByRole("alert").textContent).toBe("Not connected");
    expect(screen.queryByText("No objects loaded")).toBeNull();
    expect((screen.getByRole("button", { name: "Browse Objects" }) as HTMLButtonElement).disabled).toBe(false);
  });

  it("marks the trend button by trendKeys and does not select the row", async () => {
    const onToggleTrend = vi.fn();
    await browseWith(
      [obj("analogValue", 1), obj("analogValue", 2)],
      {},
      { trendKeys: new Set(["analogValue:2"]), onToggleTrend },
    );
    fireEvent.click(screen.getByText("Analog Value"));
    const remove = screen.getByTitle("Remove from trend");
    expect(remove.closest(".object-row")?.getAttribute("data-key")).toBe("analogValue:2");
    expect(remove.className).toContain("on");
    expect(screen.getAllByTitle("Add to trend")).toHaveLength(1);

    fireEvent.click(screen.getByTitle("Add to trend"));
    expect(onToggleTrend).toHaveBeenCalledWith({ type: "analogValue", instance: 1 }, "Analog Value 1");
    expect(invoke).not.toHaveBeenCalledWith("read_object_properties", expect.anything());
  });

  it("has no trend buttons without onToggleTrend", async () => {
    await browseWith([obj("analogValue", 1)]);
    fireEvent.click(screen.getByText("Analog Value"));
    expect(screen.queryByTitle("Add to trend")).toBeNull();
  });
});

describe("ObjectBrowser selection", () => {
  it("reads the selected object's properties, then calls onObjectSelect", async () => {
    const onObjectSelect = vi.fn();
    const props = [
      pv({ Real: 21.5 }),
      { property_name: "units", property_identifier: 117, value: { Enum: 62 } as const, raw_value: "Degrees Celsius" },
    ];
    await browseWith(
      [obj("analogValue", 1)],
      {
        read_object_properties: () => detail("analogValue", 1, props, { units: "Degrees Celsius", units_symbol: "°C" }),
      },
      { onObjectSelect },
    );
    fireEvent.click(screen.getByText("Analog Value"));
    fireEvent.click(screen.getByText("Analog Value 1"));
    expect(screen.getByText("Loading properties...")).toBeTruthy();
    await flush();
    expect(invoke).toHaveBeenCalledWith("read_object_properties", { objectType: "analogValue", objectInstance: 1 });
    expect(onObjectSelect).toHaveBeenCalledWith(obj("analogValue", 1));
    expect(screen.getByText("Analog Value #1")).toBeTruthy();
    expect(screen.getByText("2 properties")).toBeTruthy();
    expect(screen.getByText("21.5 °C")).toBeTruthy();
    expect(screen.getByText("Degrees Celsius")).toBeTruthy();
    expect(screen.getByTitle("Write presentValue")).toBeTruthy();
    expect(document.querySelector(".object-row.selected")?.textContent).toContain("Analog Value 1");
  });

  it("shows No properties found without a message when the read fails", async () => {
    const onObjectSelect = vi.fn();
    await browseWith(
      [obj("analogInput", 1)],
      { read_object_properties: () => Promise.reject("Timeout: x") },
      { onObjectSelect },
    );
    fireEvent.click(screen.getByText("Analog Input"));
    fireEvent.click(screen.getByText("Analog Input 1"));
    await flush();
    expect(screen.getByText("No properties found")).toBeTruthy();
    expect(screen.getByText("0 properties")).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(onObjectSelect).toHaveBeenCalledTimes(1);
  });

  it("shows no stale answer for an earlier selection", async () => {
    const first = deferred<BacnetObjectDetail>();
    await browseWith([obj("analogValue", 1), obj("analogValue", 2)], {
      read_object_properties: (a) =>
        a.objectInstance === 1 ? first.promise : detail("analogValue", 2, [pv({ Real: 2 })]),
    });
    fireEvent.click(screen.getByText("Analog Value"));
    fireEvent.click(screen.getByText("Analog Value 1"));
    fireEvent.click(screen.getByText("Analog Value 2"));
    await flush();
    const value = () => document.querySelector(".property-inspector-value")?.textContent;
    expect(value()).toBe("2");
    await act(async () => first.resolve(detail("analogValue", 1, [pv({ Real: 111 })])));
    expect(value()).toBe("2");
    expect(screen.queryByText("111")).toBeNull();
    expect(screen.getByText("Analog Value #2")).toBeTruthy();
  });

  it("a new browse clears the selection", async () => {
    await browseWith([obj("analogValue", 1)], {
      read_object_properties: () => detail("analogValue", 1, [pv({ Real: 1 })]),
    });
    fireEvent.click(screen.getByText("Analog Value"));
    fireEvent.click(screen.getByText("Analog Value 1"));
    await flush();
    fireEvent.click(screen.getByRole("button", { name: "Browse Objects" }));
    await flush();
    expect(screen.getByText("Select an object to inspect")).toBeTruthy();
  });
});

describe("ObjectBrowser dialogs", () => {
  it.each<[string, string, string | null]>([
    ["trendLog", "Trend Log", "Open Trend Log"],
    ["schedule", "Schedule", "Open Schedule"],
    ["analogValue", "Analog Value", null],
    ["trendLogMultiple", "Trend Log Multiple", null],
  ])("a selected %s offers %s", async (type, group, label) => {
    const onOpenTrendLog = vi.fn();
    const onOpenSchedule = vi.fn();
    await browseWith(
      [obj(type, 7)],
      { read_object_properties: () => detail(type, 7, []) },
      { onOpenTrendLog, onOpenSchedule },
    );
    fireEvent.click(screen.getByText(group));
    fireEvent.click(screen.getByText(`${group} 7`));
    await flush();
    const open = document.querySelector(".object-inspector-open");
    expect(open?.textContent ?? null).toBe(label);
    if (open) fireEvent.click(open);
    expect([onOpenTrendLog.mock.calls, onOpenSchedule.mock.calls]).toEqual(
      label === "Open Trend Log" ? [[[7]], []] : label === "Open Schedule" ? [[], [[7]]] : [[], []],
    );
  });
});

describe("ObjectBrowser write", () => {
  async function selectAnalogOutput(handlers: Record<string, Handler>) {
    let reads = 0;
    await browseWith([obj("analogOutput", 4)], {
      read_object_properties: () => detail("analogOutput", 4, [pv({ Real: reads++ === 0 ? 42 : 43 })]),
      ...handlers,
    });
    fireEvent.click(screen.getByText("Analog Output"));
    fireEvent.click(screen.getByText("Analog Output 4"));
    await flush();
  }

  it("writes the row's value as Float64 to the property and reads again", async () => {
    await selectAnalogOutput({ write_tag: () => null });
    fireEvent.click(screen.getByTitle("Write presentValue"));
    await flush();
    expect(invoke).toHaveBeenCalledWith("write_tag", {
      tag: { name: "presentValue", object_type: "analogOutput", object_instance: 4, property: "presentValue" },
      value: { Float64: 42 },
    });
    expect(invoke.mock.calls.filter(([n]) => n === "read_object_properties")).toHaveLength(2);
    expect(document.querySelector(".property-inspector-value")?.textContent).toBe("43");
    expect(screen.queryByText("Loading properties...")).toBeNull();
  });

  it("shows a failed write in the error line until the next browse", async () => {
    await selectAnalogOutput({ write_tag: () => Promise.reject("Write failed: denied") });
    fireEvent.click(screen.getByTitle("Write presentValue"));
    await flush();
    expect(screen.getByRole("alert").textContent).toBe("Write failed: denied");
    expect(invoke.mock.calls.filter(([n]) => n === "read_object_properties")).toHaveLength(1);
    fireEvent.click(screen.getByRole("button", { name: "Browse Objects" }));
    await flush();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("writes a Boolean row's shown truth back as 1", async () => {
    await browseWith([obj("binaryValue", 1)], {
      read_object_properties: () => detail("binaryValue", 1, [pv({ Boolean: true })]),
      write_tag: () => null,
    });
    fireEvent.click(screen.getByText("Binary Value"));
    fireEvent.click(screen.getByText("Binary Value 1"));
    await flush();
    expect(screen.getByText("Active")).toBeTruthy();
    fireEvent.click(screen.getByTitle("Write presentValue"));
    await flush();
    expect(invoke).toHaveBeenCalledWith("write_tag", expect.objectContaining({ value: { Float64: 1 } }));
  });

  it("has no pencil for an error value or a read-only type", async () => {
    await browseWith([obj("analogValue", 1), obj("analogInput", 2)], {
      read_object_properties: (a) =>
        a.objectType === "analogValue"
          ? detail("analogValue", 1, [pv("Null")])
          : detail("analogInput", 2, [pv({ Real: 5 })]),
    });
    fireEvent.click(screen.getByText("Analog Value"));
    fireEvent.click(screen.getByText("Analog Value 1"));
    await flush();
    expect(screen.getByText("—")).toBeTruthy();
    expect(screen.queryByTitle("Write presentValue")).toBeNull();
    fireEvent.click(screen.getByText("Analog Input"));
    fireEvent.click(screen.getByText("Analog Input 2"));
    await flush();
    expect(document.querySelector(".property-inspector-value")?.textContent).toBe("5");
    expect(screen.queryByTitle("Write presentValue")).toBeNull();
  });
});

describe("ObjectBrowser device inspection", () => {
  it("opens the Device inspector without browsing", async () => {
    answer({ inspect_device_cmd: () => ({ device_instance: 100, object_name: "Plant" }) });
    render(<ObjectBrowser trendKeys={new Set()} />);
    fireEvent.click(screen.getByRole("button", { name: "Inspect Device" }));
    expect(screen.getByText("Inspecting device…")).toBeTruthy();
    await flush();
    expect(within(document.querySelector(".device-inspector")!).getByText("Plant")).toBeTruthy();
    expect(invoke).toHaveBeenCalledTimes(1);
  });
});
