import { act, cleanup, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeNative } from "../testing/fakeNative";
import type { DeviceInspection } from "../bridge/types";
import { DeviceInspector } from "./DeviceInspector";

const { invoke, render } = fakeNative();

const flush = () => act(async () => {});

beforeEach(() => {
  invoke.mockReset();
});
afterEach(cleanup);

const full: DeviceInspection = {
  device_instance: 100,
  object_name: "Plant Controller",
  vendor_name: "Acme Controls",
  vendor_id: 7,
  model_name: "AC-1",
  firmware_revision: "2.1",
  application_software_version: "5.0",
  description: "Boiler room",
  location: "Basement",
  protocol_version: 1,
  protocol_revision: 14,
  max_apdu_length: 1476,
  segmentation_supported: "Enum(3)",
  apdu_timeout: 3000,
  number_of_apdu_retries: 3,
  device_address_binding: null,
  object_count: null,
  system_status: "Enum(0)",
  local_time: "14:03:27.05",
  local_date: "2026-12-14 (DoW:1)",
  database_revision: 9,
  services_supported: "Bits(0101)",
  object_types_supported: "Bits(1111)",
};

function fieldValue(label: string): string | null | undefined {
  const labelEl = screen.getAllByText(label).find((e) => e.classList.contains("inspector-field-label"));
  return labelEl?.nextElementSibling?.textContent;
}

describe("DeviceInspector", () => {
  it("reads once and shows the three cards", async () => {
    invoke.mockResolvedValue(full);
    const { rerender } = render(<DeviceInspector loading={false} />);
    expect(screen.getByText("Inspecting device…")).toBeTruthy();
    await flush();
    rerender(<DeviceInspector loading={false} />);
    expect(invoke).toHaveBeenCalledTimes(1);
    expect(invoke).toHaveBeenCalledWith("inspect_device_cmd");
    expect([...document.querySelectorAll(".device-card-title")].map((e) => e.textContent)).toEqual([
      "Identity",
      "Protocol",
      "Status",
    ]);
    expect(screen.getByText("Plant Controller").className).toBe("device-card-heading");
    const expected: [string, string][] = [
      ["Vendor", "Acme Controls (7)"],
      ["Model", "AC-1"],
      ["Firmware", "2.1"],
      ["App Software", "5.0"],
      ["Protocol", "1.14"],
      ["Max APDU", "1476"],
      ["Segmentation", "Enum(3)"],
      ["APDU Timeout", "3000 ms"],
      ["Retries", "3"],
      ["Services", "Bits(0101)"],
      ["Object Types", "Bits(1111)"],
      ["Description", "Boiler room"],
      ["Location", "Basement"],
      ["System Status", "Enum(0)"],
      ["Object Count", "—"],
      ["Local Time", "14:03:27.05"],
      ["Local Date", "2026-12-14 (DoW:1)"],
      ["Database Rev", "9"],
    ];
    for (const [label, value] of expected) expect([label, fieldValue(label)]).toEqual([label, value]);
  });

  it("shows dashes for what the device did not give", async () => {
    invoke.mockResolvedValue({
      device_instance: 5,
      vendor_id: 7,
      protocol_version: 1,
      apdu_timeout: null,
    } satisfies DeviceInspection);
    render(<DeviceInspector loading={false} />);
    await flush();
    expect(fieldValue("Vendor")).toBe("—");
    expect(fieldValue("Protocol")).toBe("—");
    expect(fieldValue("APDU Timeout")).toBe("—");
    expect(fieldValue("Model")).toBe("—");
    expect(document.querySelector(".device-card-heading")?.textContent).toBe("—");
  });

  it("keeps Inspecting device… while the browser is loading", async () => {
    invoke.mockResolvedValue(full);
    render(<DeviceInspector loading={true} />);
    await flush();
    expect(screen.getByText("Inspecting device…")).toBeTruthy();
  });

  it("shows the failure text", async () => {
    invoke.mockRejectedValue("Not connected");
    render(<DeviceInspector loading={false} />);
    await flush();
    expect(screen.getByText("Inspection failed: Not connected")).toBeTruthy();
  });

  it("drops an answer that arrives after it has gone", async () => {
    let resolve!: (v: DeviceInspection) => void;
    invoke.mockReturnValue(new Promise<DeviceInspection>((r) => (resolve = r)));
    const errors = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { unmount } = render(<DeviceInspector loading={false} />);
    unmount();
    await act(async () => resolve(full));
    expect(errors).not.toHaveBeenCalled();
    errors.mockRestore();
  });
});
