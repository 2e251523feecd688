import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ConnectionForm, defaultValues, fieldValue, type ConnectionField } from "./ConnectionForm";

afterEach(cleanup);

const fields: ConnectionField[] = [
  { name: "ip", label: "IP Address", type: "text", default: "192.168.1.10" },
  { name: "port", label: "Port", type: "number", default: 47808 },
  { name: "deviceId", label: "Device ID", type: "number" },
  { name: "note", label: "Note", type: "text" },
];

const props = () => ({ fields, onSubmit: vi.fn(), onDisconnect: vi.fn(), onCancel: vi.fn() });

describe("ConnectionForm values", () => {
  it("defaults: given, else 0 for numbers and empty for text", () => {
    expect(defaultValues(fields)).toEqual({ ip: "192.168.1.10", port: 47808, deviceId: 0, note: "" });
  });

  it.each<[ConnectionField["type"], string, number | string]>([
    ["number", "", 0],
    ["number", "47809", 47809],
    ["number", "1.5", 1.5],
    ["number", "abc", NaN],
    ["text", "", ""],
    ["text", "10.0.0.1", "10.0.0.1"],
  ])("%s %j stores %j", (type, text, value) => {
    expect(fieldValue(type, text)).toEqual(value);
  });
});

describe("ConnectionForm", () => {
  it("submits the current values; a cleared number field is 0", () => {
    const p = props();
    render(<ConnectionForm {...p} />);
    fireEvent.change(screen.getByLabelText("Port"), { target: { value: "" } });
    fireEvent.change(screen.getByLabelText("IP Address"), { target: { value: "127.0.0.1" } });
    fireEvent.click(screen.getByText("Connect"));
    expect(p.onSubmit).toHaveBeenCalledWith({ ip: "127.0.0.1", port: 0, deviceId: 0, note: "" });
  });

  it("takes over new initial values", () => {
    const p = props();
    const { rerender } = render(<ConnectionForm {...p} />);
    rerender(<ConnectionForm {...p} initialValues={{ ip: "127.0.0.2", port: 47810, deviceId: 7, note: "" }} />);
    expect((screen.getByLabelText("IP Address") as HTMLInputElement).value).toBe("127.0.0.2");
    expect((screen.getByLabelText("Device ID") as HTMLInputElement).value).toBe("7");
  });

  it("loading shows Connecting… and a cancel button", () => {
    const p = props();
    render(<ConnectionForm {...p} loading />);
    expect((screen.getByText("Connecting…") as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Cancel connection" }));
    expect(p.onCancel).toHaveBeenCalledOnce();
    expect(screen.queryByText("Connect")).toBeNull();
  });

  it("connected disables the inputs and offers Disconnect", () => {
    const p = props();
    render(<ConnectionForm {...p} connected loading />);
    expect((screen.getByLabelText("Port") as HTMLInputElement).disabled).toBe(true);
    fireEvent.click(screen.getByText("Disconnect"));
    expect(p.onDisconnect).toHaveBeenCalledOnce();
  });
});
