import { cleanup, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { AlarmSummaryEntry, EventInfoEntry } from "../bridge/types";
import { fakeNative } from "../testing/fakeNative";
import { pendingCalls } from "../testing/pendingCalls";
import { AlarmPanel } from "./AlarmPanel";

const native = pendingCalls();
const bridge = fakeNative();
bridge.invoke.mockImplementation(native.call);
const render = bridge.render;
const { answer, fail, madeOf, made } = native;

const alarm = (
  object_type: string,
  object_instance: number,
  alarm_state: string,
  acked_transitions = "ToNormal",
): AlarmSummaryEntry => ({
  object_identifier: `${object_type}:${object_instance}`,
  object_type,
  object_instance,
  alarm_state,
  acked_transitions,
});
const event = (object_type: string, object_instance: number, event_state: string): EventInfoEntry => ({
  object_identifier: `${object_type}:${object_instance}`,
  object_type,
  object_instance,
  event_state,
  acknowledged_transitions: "ToFault, ToNormal",
  event_enable: "ToOffNormal, ToFault, ToNormal",
  event_time_stamps: [],
});

const row = (key: string) => document.querySelector(`tr[data-key="${key}"]`) as HTMLElement;
const refresh = () => fireEvent.click(screen.getByRole("button", { name: "Refresh" }));

async function listed(alarms: AlarmSummaryEntry[]) {
  render(<AlarmPanel connected />);
  refresh();
  await answer("get_alarm_summary", alarms);
}

beforeEach(native.clear);
afterEach(cleanup);

describe("AlarmPanel list", () => {
  it("asks for nothing until Refresh, and shows No alarm data for a device without alarms", async () => {
    render(<AlarmPanel connected />);
    expect(made).toEqual([]);
    expect(screen.getByText("No alarm data")).toBeTruthy();
    refresh();
    expect(screen.getByText("Loading alarms...")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Refresh" }) as HTMLButtonElement).disabled).toBe(true);
    await answer("get_alarm_summary", []);
    expect(screen.getByText("No alarm data")).toBeTruthy();
  });

  it("Refresh is disabled while not connected", () => {
    render(<AlarmPanel connected={false} />);
    expect((screen.getByRole("button", { name: "Refresh" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("draws each entry with its display name, and normal rows green in any case, others red", async () => {
    await listed([
      alarm("analogInput", 3, "offnormal"),
      alarm("binaryValue", 1, "normal"),
      alarm("analogValue", 2, "Normal"),
      alarm("accumulator", 9, "fault"),
    ]);
    const cells = (key: string) => [...row(key).querySelectorAll("td")].slice(0, 4).map((td) => td.textContent);
    expect(cells("analogInput-3")).toEqual(["Analog Input", "3", "offnormal", "ToNormal"]);
    expect(cells("accumulator-9")[0]).toBe("accumulator");
    expect(["analogInput-3", "binaryValue-1", "analogValue-2", "accumulator-9"].map((k) => row(k).className)).toEqual([
      "alarm-row alarm",
      "alarm-row normal",
      "alarm-row normal",
      "alarm-row alarm",
    ]);
  });

  it("a failed Refresh shows the text and keeps the list; the next one clears it first", async () => {
    await listed([alarm("analogInput", 3, "highLimit")]);
    refresh();
    await fail("get_alarm_summary", "Timeout: BACnet alarm request timeout for 127.0.0.1:47808");
    expect(screen.getByRole("alert").textContent).toBe("Timeout: BACnet alarm request timeout for 127.0.0.1:47808");
    expect(row("analogInput-3")).toBeTruthy();
    refresh();
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("AlarmPanel acknowledgment", () => {
  it("sends the row's own state with the trimmed text, closes and refreshes", async () => {
    await listed([alarm("analogInput", 3, "highLimit"), alarm("binaryInput", 2, "offnormal")]);
    fireEvent.click(within(row("binaryInput-2")).getByRole("button", { name: "Ack" }));
    const input = screen.getByPlaceholderText("Ack text...");
    expect(document.activeElement).toBe(input);
    fireEvent.change(input, { target: { value: "  seen by operator " } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(madeOf("acknowledge_alarm_cmd")).toEqual([
      { objectType: "binaryInput", objectInstance: 2, eventState: 2, ackText: "seen by operator" },
    ]);
    await answer("acknowledge_alarm_cmd");
    expect(screen.queryByPlaceholderText("Ack text...")).toBeNull();
    expect(madeOf("get_alarm_summary")).toHaveLength(2);
  });

  it("a blank text keeps Send disabled and Enter does nothing; Escape closes", async () => {
    await listed([alarm("analogInput", 3, "highLimit")]);
    fireEvent.click(screen.getByRole("button", { name: "Ack" }));
    const input = screen.getByPlaceholderText("Ack text...");
    fireEvent.change(input, { target: { value: "   " } });
    expect((screen.getByRole("button", { name: "Send" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.keyDown(input, { key: "Enter" });
    expect(madeOf("acknowledge_alarm_cmd")).toEqual([]);
    fireEvent.keyDown(input, { key: "Escape" });
    expect(screen.queryByPlaceholderText("Ack text...")).toBeNull();
  });

  it("moves the form to another row with an empty text; Cancel closes it", async () => {
    await listed([alarm("analogInput", 3, "highLimit"), alarm("analogInput", 4, "lowLimit")]);
    fireEvent.click(within(row("analogInput-3")).getByRole("button", { name: "Ack" }));
    fireEvent.change(screen.getByPlaceholderText("Ack text..."), { target: { value: "x" } });
    fireEvent.click(within(row("analogInput-4")).getByRole("button", { name: "Ack" }));
    expect(within(row("analogInput-3")).queryByPlaceholderText("Ack text...")).toBeNull();
    expect((within(row("analogInput-4")).getByPlaceholderText("Ack text...") as HTMLInputElement).value).toBe("");
    fireEvent.click(within(row("analogInput-4")).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByPlaceholderText("Ack text...")).toBeNull();
  });

  it("a failed acknowledgment keeps the form and its text and shows the error", async () => {
    await listed([alarm("analogInput", 3, "highLimit")]);
    fireEvent.click(screen.getByRole("button", { name: "Ack" }));
    fireEvent.change(screen.getByPlaceholderText("Ack text..."), { target: { value: "ok" } });
    fireEvent.click(screen.getByRole("button", { name: "Send" }));
    await fail("acknowledge_alarm_cmd", "Timeout: BACnet alarm request timeout for 127.0.0.1:47808");
    expect(screen.getByRole("alert").textContent).toBe("Timeout: BACnet alarm request timeout for 127.0.0.1:47808");
    expect((screen.getByPlaceholderText("Ack text...") as HTMLInputElement).value).toBe("ok");
    expect(madeOf("get_alarm_summary")).toHaveLength(1);
  });
});

describe("AlarmPanel event information", () => {
  it("shows the row's entries of the device's answer; pressing Events again closes without a request", async () => {
    await listed([alarm("analogInput", 3, "highLimit")]);
    fireEvent.click(screen.getByRole("button", { name: "Events" }));
    expect(madeOf("get_event_information")).toEqual([{ objectType: "analogInput", objectInstance: 3 }]);
    expect(screen.getByText("Loading events...")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Events" }) as HTMLButtonElement).disabled).toBe(true);
    await answer("get_event_information", {
      entries: [event("analogInput", 30, "fault"), event("analogInput", 3, "highLimit")],
      more_events: false,
    });
    const panel = document.querySelector(".alarm-events") as HTMLElement;
    expect(within(panel).getByText("Event Information")).toBeTruthy();
    expect(within(panel).getByText("analogInput #3")).toBeTruthy();
    const rows = [...panel.querySelectorAll("tbody tr")].map((r) =>
      [...r.querySelectorAll("td")].map((td) => td.textContent),
    );
    expect(rows).toEqual([["highLimit", "ToFault, ToNormal", "ToOffNormal, ToFault, ToNormal"]]);

    fireEvent.click(screen.getByRole("button", { name: "Events" }));
    expect(document.querySelector(".alarm-events")).toBeNull();
    expect(madeOf("get_event_information")).toHaveLength(1);
  });

  it("says No events when the answer holds none for the row, and tells of more on the device", async () => {
    await listed([alarm("analogInput", 3, "highLimit")]);
    fireEvent.click(screen.getByRole("button", { name: "Events" }));
    await answer("get_event_information", { entries: [event("binaryInput", 3, "offnormal")], more_events: true });
    expect(screen.getByText("No events")).toBeTruthy();
    expect(screen.getByText("The device holds more events than it sent.")).toBeTruthy();
  });

  it("a failure shows its text in the error bar; the close button clears the panel", async () => {
    await listed([alarm("analogInput", 3, "highLimit")]);
    fireEvent.click(screen.getByRole("button", { name: "Events" }));
    await fail("get_event_information", "Not connected");
    expect(screen.getByRole("alert").textContent).toBe("Not connected");
    fireEvent.click(screen.getByRole("button", { name: "Close event information" }));
    expect(document.querySelector(".alarm-events")).toBeNull();
  });
});
