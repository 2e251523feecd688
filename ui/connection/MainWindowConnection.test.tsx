import { cleanup, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { MainWindow } from "../shell/MainWindow";
import { fakeNative } from "../testing/fakeNative";
import { loadLazyViews } from "../testing/lazyViews";
import { pendingCalls } from "../testing/pendingCalls";
import { DefaultTags } from "./tags";

const bridge = fakeNative();
const render = bridge.render;

// Each native call waits until the test answers it.
const native = pendingCalls();
const { answer, fail } = native;
const { callsOf } = bridge;

const logLines = () =>
  Array.from(document.querySelectorAll(".comm-log-line")).map((l) => {
    const label = l.querySelector(".comm-log-dir")?.textContent ?? "";
    return `${label} ${l.querySelector(".comm-log-msg")?.textContent ?? ""}`;
  });
const messages = () => Array.from(document.querySelectorAll(".comm-log-msg")).map((m) => m.textContent);

// The views that load on first use draw at once, as in a page whose chunks have come.
beforeAll(loadLazyViews);

beforeEach(() => {
  native.clear();
  bridge.invoke.mockReset();
  bridge.invoke.mockImplementation(native.call);
  bridge.listen.mockResolvedValue(() => undefined);
  bridge.check.mockResolvedValue(null);
  Object.defineProperty(window, "innerWidth", { configurable: true, value: 1280 });
});
afterEach(cleanup);

const rowOf = (name: string) => screen.getByText(name, { selector: "td" }).closest("tr")!;
const valueCells = () =>
  Array.from(document.querySelectorAll(".tags-area tbody tr")).map((r) => r.lastElementChild!.textContent);

function openWrite(name: string, type: string) {
  fireEvent.click(rowOf(name));
  const dialog = screen.getByRole("dialog", { name: "Write value" });
  expect(within(dialog).getByText(name)).toBeTruthy();
  fireEvent.change(within(dialog).getByRole("combobox"), { target: { value: type } });
  return dialog;
}

describe("tags table", () => {
  it("writes 21.5 as float64 to Setpoint, logs Not connected once and closes when the write ends", async () => {
    render(<MainWindow />);
    expect(valueCells()).toEqual(["—", "—", "—", "—", "—"]);
    const dialog = openWrite("Setpoint", "float64");
    fireEvent.change(within(dialog).getByPlaceholderText("Enter value"), { target: { value: "21.5" } });
    fireEvent.click(within(dialog).getByText("Write"));
    expect(callsOf("write_tag")).toEqual([{ tag: DefaultTags[3], value: { Float64: 21.5 } }]);
    expect(screen.getByRole("dialog", { name: "Write value" })).toBeTruthy(); // open until the write ends
    await fail("write_tag", "Not connected");
    expect(screen.queryByRole("dialog", { name: "Write value" })).toBeNull();
    expect(callsOf("read_tags")).toEqual([{ tags: DefaultTags }]);
    await fail("read_tags", "Not connected");
    expect(logLines()).toEqual(["TX Write 21.5 (float64) to Setpoint", "✗ Not connected"]);
    expect(screen.getByRole("alert").textContent).toBe("Not connected");
  });

  it("two failed writes with the same text give two tx lines and one error line", async () => {
    render(<MainWindow />);
    for (const v of ["1", "2"]) {
      const dialog = openWrite("DamperCmd", "int16");
      fireEvent.change(within(dialog).getByPlaceholderText("Enter value"), { target: { value: v } });
      fireEvent.click(within(dialog).getByText("Write"));
      await fail("write_tag", "Not connected");
      await fail("read_tags", "Not connected");
    }
    expect(logLines()).toEqual([
      "TX Write 1 (int16) to DamperCmd",
      "✗ Not connected",
      "TX Write 2 (int16) to DamperCmd",
    ]);
  });

  it.each([
    ["True pressed", "True", { Float64: 1 }, "Write true (bool) to FanStatus"],
    ["nothing pressed", null, { Float64: 0 }, "Write  (bool) to FanStatus"],
  ])("bool with %s", async (_what, press, value, line) => {
    render(<MainWindow />);
    const dialog = openWrite("FanStatus", "bool");
    if (press) fireEvent.click(within(dialog).getByText(press));
    fireEvent.click(within(dialog).getByText("Write"));
    expect(callsOf("write_tag")).toEqual([{ tag: DefaultTags[2], value }]);
    expect(messages()).toEqual([line]);
  });

  it("a text that is no number travels as null and the refusal becomes the store's error", async () => {
    render(<MainWindow />);
    const dialog = openWrite("SupplyTemp", "string");
    fireEvent.change(within(dialog).getByPlaceholderText("Enter value"), { target: { value: "warm" } });
    fireEvent.click(within(dialog).getByText("Write"));
    const [args] = callsOf("write_tag");
    expect(JSON.stringify(args)).toContain('"value":{"Float64":null}');
    await fail("write_tag", "invalid value for argument value");
    expect(screen.getByRole("alert").textContent).toBe("invalid value for argument value");
  });

  it("shows the read that follows a write, null as a dash", async () => {
    render(<MainWindow />);
    const dialog = openWrite("Setpoint", "float64");
    fireEvent.change(within(dialog).getByPlaceholderText("Enter value"), { target: { value: "22" } });
    fireEvent.click(within(dialog).getByText("Write"));
    await answer("write_tag");
    await answer("read_tags", [
      { Float64: 21.5 },
      { Float64: 24.25 },
      { Float64: null },
      { Float64: 22 },
      { Float64: 35 },
    ]);
    expect(valueCells()).toEqual(["21.5", "24.25", "—", "22", "35"]);
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("Cancel closes the dialog without a line", () => {
    render(<MainWindow />);
    fireEvent.click(rowOf("ReturnTemp"));
    fireEvent.click(screen.getByText("Cancel"));
    expect(screen.queryByRole("dialog", { name: "Write value" })).toBeNull();
    expect(messages()).toEqual([]);
    expect(callsOf("write_tag")).toEqual([]);
  });
});

describe("connect action", () => {
  it("connects with the defaults and logs both lines", async () => {
    render(<MainWindow />);
    fireEvent.click(screen.getByText("Connect"));
    expect(callsOf("connect")).toEqual([
      { config: { id: "192.168.1.10:100", ip: "192.168.1.10", port: 47808, device_id: 100 } },
    ]);
    await answer("connect");
    fireEvent.click(screen.getAllByRole("button", { name: "Disconnect" })[0]);
    // The line comes before the native answer; the form still shows Disconnect meanwhile.
    expect(screen.getAllByRole("button", { name: "Disconnect" }).length).toBeGreaterThan(0);
    await answer("disconnect");
    expect(logLines()).toEqual([
      "── Connecting to 192.168.1.10:47808 (device 100)…",
      "── Connected. Use Browse Objects to explore the device.",
      "── Disconnected",
    ]);
  });

  it("a failed attempt logs its own text once, not the previous attempt's", async () => {
    render(<MainWindow />);
    fireEvent.click(screen.getByText("Connect"));
    await fail("connect", "Connection failed: first");
    fireEvent.click(screen.getByText("Connect"));
    await fail("connect", "Invalid config: invalid socket address syntax");
    expect(messages().filter((m) => !m!.startsWith("Connecting"))).toEqual([
      "Connection failed: first",
      "Connection failed: Invalid config: invalid socket address syntax",
    ]);
    expect(screen.getByRole("alert").textContent).toBe("Invalid config: invalid socket address syntax");
  });

  it("after a cancel, a late failure still adds the action's line and changes nothing else", async () => {
    render(<MainWindow />);
    fireEvent.click(screen.getByText("Connect"));
    fireEvent.click(screen.getByRole("button", { name: "Cancel connection" }));
    await fail("connect", "Connection failed: late");
    expect(messages()).toEqual(["Connecting to 192.168.1.10:47808 (device 100)…", "Connection failed: late"]);
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByText("Connect")).toBeTruthy();
  });

  it("after a cancel, a late success is disconnected and logged", async () => {
    render(<MainWindow />);
    fireEvent.click(screen.getByText("Connect"));
    fireEvent.click(screen.getByRole("button", { name: "Cancel connection" }));
    await answer("connect");
    expect(callsOf("disconnect")).toHaveLength(1);
    expect(messages()[1]).toBe(
      "Connection cancelled: 192.168.1.10:47808 (device 100) answered late and was disconnected",
    );
    expect(screen.getByText("Disconnected", { selector: ".status-item *, .status-item" })).toBeTruthy();
    expect(screen.getByText("Connect")).toBeTruthy();
  });
});

describe("discovery", () => {
  const devices = [
    {
      device_instance: 1201,
      ip: "10.0.0.5",
      port: 47808,
      vendor_name: "ASHRAE",
      model_name: null,
      firmware_version: null,
      object_list_count: null,
    },
    {
      device_instance: 1202,
      ip: "10.0.0.6",
      port: 47809,
      vendor_name: null,
      model_name: null,
      firmware_version: null,
      object_list_count: null,
    },
  ];
  const dialog = () => screen.getByRole("dialog", { name: "Discovered Devices" });

  it("scans, lists the devices and connects to one; the dialog closes and the form shows it", async () => {
    render(<MainWindow />);
    fireEvent.click(screen.getByText("Discover Devices"));
    expect(callsOf("discover")).toEqual([{ timeoutSecs: 5 }]);
    expect(within(dialog()).getByRole("heading").textContent).toBe("Discovered Devices (scanning…)");
    expect(within(dialog()).queryByText("No devices found.")).toBeNull();
    await answer("discover", devices);
    expect(within(dialog()).getByRole("heading").textContent).toBe("Discovered Devices ");
    const rows = within(dialog()).getAllByRole("row").slice(1);
    expect(rows.map((r) => Array.from(r.children).map((c) => c.textContent))).toEqual([
      ["1201", "10.0.0.5:47808", "ASHRAE", "Connect"],
      ["1202", "10.0.0.6:47809", "—", "Connect"],
    ]);

    expect(messages()).toEqual(["Broadcasting Who-Is…", "Discovered 2 device(s)"]);

    fireEvent.click(within(rows[1]).getByText("Connect"));
    const busy = within(rows[1]).getByText("Connecting…") as HTMLButtonElement;
    expect(busy.disabled).toBe(true);
    expect((within(rows[0]).getByText("Connect") as HTMLButtonElement).disabled).toBe(false);
    expect(callsOf("connect")).toEqual([
      { config: { id: "10.0.0.6:1202", ip: "10.0.0.6", port: 47809, device_id: 1202 } },
    ]);
    await answer("connect");
    expect(screen.queryByRole("dialog", { name: "Discovered Devices" })).toBeNull();
    expect((screen.getByLabelText("IP Address") as HTMLInputElement).value).toBe("10.0.0.6");
    expect((screen.getByLabelText("Port") as HTMLInputElement).value).toBe("47809");
    expect((screen.getByLabelText("Device ID") as HTMLInputElement).value).toBe("1202");
    expect(screen.getByText("10.0.0.6:47809", { selector: ".status-item" })).toBeTruthy();
  });

  it("stays open after a failed connect from a row", async () => {
    render(<MainWindow />);
    fireEvent.click(screen.getByText("Discover Devices"));
    await answer("discover", devices);
    fireEvent.click(within(dialog()).getAllByText("Connect")[0]);
    await fail("connect", "Connection failed: no");
    expect(within(dialog()).getAllByText("Connect")).toHaveLength(2);
  });

  it("a failed discovery logs its line and shows No devices found.", async () => {
    render(<MainWindow />);
    fireEvent.click(screen.getByText("Discover Devices"));
    await fail("discover", "Connection failed: Socket bind: denied");
    expect(within(dialog()).getByText("No devices found.")).toBeTruthy();
    expect(logLines()).toEqual([
      "── Broadcasting Who-Is…",
      "✗ Discovery failed: Connection failed: Socket bind: denied",
    ]);
  });

  it("a second discovery empties the list; the first to end stops scanning; each answer logs", async () => {
    render(<MainWindow />);
    fireEvent.click(screen.getByText("Discover Devices"));
    await answer("discover", devices);
    fireEvent.click(screen.getByTestId("discovery-backdrop")); // closing does not stop anything
    fireEvent.click(screen.getByText("Discover Devices"));
    fireEvent.click(screen.getByText("Discover Devices"));
    expect(within(dialog()).queryAllByRole("row")).toHaveLength(0);
    await answer("discover", devices.slice(1));
    expect(within(dialog()).getByRole("heading").textContent).toBe("Discovered Devices ");
    expect(within(dialog()).getAllByRole("row")).toHaveLength(2);
    fireEvent.click(within(dialog()).getByText("Close"));
    await answer("discover", []);
    fireEvent.click(screen.getByText("Discover Devices"));
    expect(messages().filter((m) => m!.startsWith("Discovered"))).toEqual([
      "Discovered 2 device(s)",
      "Discovered 1 device(s)",
      "Discovered 0 device(s)",
    ]);
  });

  it("closes on the backdrop and Close, not on a click inside", async () => {
    render(<MainWindow />);
    fireEvent.click(screen.getByText("Discover Devices"));
    fireEvent.click(dialog());
    fireEvent.click(within(dialog()).getByRole("heading"));
    expect(dialog()).toBeTruthy();
    fireEvent.click(screen.getByTestId("discovery-backdrop"));
    expect(screen.queryByRole("dialog", { name: "Discovered Devices" })).toBeNull();
    fireEvent.click(screen.getByText("Discover Devices"));
    fireEvent.click(within(dialog()).getByText("Close"));
    expect(screen.queryByRole("dialog", { name: "Discovered Devices" })).toBeNull();
  });
});
