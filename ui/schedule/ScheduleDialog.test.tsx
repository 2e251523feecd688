import { cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ScheduleData } from "../bridge/types";
import { fakeNative } from "../testing/fakeNative";
import { pendingCalls } from "../testing/pendingCalls";
import { ScheduleDialog } from "./ScheduleDialog";

const native = pendingCalls();
const bridge = fakeNative();
bridge.invoke.mockImplementation(native.call);
const { render } = bridge;
const { answer, fail, madeOf } = native;

beforeEach(() => native.clear());
afterEach(cleanup);

const schedule = (over: Partial<ScheduleData> = {}): ScheduleData => ({
  object_instance: 2,
  weekly_schedule: [],
  schedule_default: null,
  effective_period_start: null,
  effective_period_end: null,
  object_property_references: [],
  ...over,
});

describe("ScheduleDialog", () => {
  it("shows the period, default, days in week order and the references behind their button", async () => {
    render(<ScheduleDialog objectInstance={2} onClose={vi.fn()} />);
    expect(screen.getByText("Loading schedule...")).toBeTruthy();
    expect(madeOf("read_schedule")).toEqual([{ objectInstance: 2 }]);
    await answer(
      "read_schedule",
      schedule({
        effective_period_start: "2024-01-01",
        effective_period_end: "2024-12-31",
        schedule_default: "19.0000",
        weekly_schedule: [
          { day_name: "Friday", entries: [] },
          {
            day_name: "Monday",
            entries: [
              { time: "08:00:00", value: "21.5000" },
              { time: "17:00:00", value: "Null" },
            ],
          },
          { day_name: "Holiday", entries: [] },
        ],
        object_property_references: ["object_2:3.85", "object_1:1.85"],
      }),
    );
    expect(screen.getByText("Schedule #2")).toBeTruthy();
    expect(document.querySelector(".schedule-period")!.textContent).toBe("Start: 2024-01-01 — End: 2024-12-31");
    expect(document.querySelector(".schedule-default")!.textContent).toBe("Default: 19.0000");
    const days = [...document.querySelectorAll(".schedule-day")];
    expect(days.map((d) => d.querySelector(".schedule-day-head")!.textContent)).toEqual([
      "Holiday(no entries)",
      "Monday",
      "Friday(no entries)",
    ]);
    expect([...days[1].querySelectorAll("tr")].map((r) => r.textContent)).toEqual(["08:00:0021.5000", "17:00:00Null"]);

    const refs = screen.getByRole("button", { name: /Property References \(2\)/ });
    expect(screen.queryByText("object_2:3.85")).toBeNull();
    fireEvent.click(refs);
    expect(screen.getByText("object_2:3.85")).toBeTruthy();
    fireEvent.click(refs);
    expect(screen.queryByText("object_2:3.85")).toBeNull();
  });

  it.each<[Partial<ScheduleData>, string]>([
    [{ effective_period_start: "2024-01-01" }, "Always active"],
    [{}, "Always active"],
  ])("a period of %j reads %s, without a default or references", async (over, text) => {
    render(<ScheduleDialog objectInstance={2} onClose={vi.fn()} />);
    await answer("read_schedule", schedule(over));
    expect(document.querySelector(".schedule-period")!.textContent).toBe(text);
    expect(document.querySelector(".schedule-default")).toBeNull();
    expect(screen.queryByRole("button", { name: /Property References/ })).toBeNull();
  });

  it("a failure shows its text", async () => {
    render(<ScheduleDialog objectInstance={2} onClose={vi.fn()} />);
    await fail("read_schedule", "Not connected");
    expect(screen.getByText("Not connected")).toBeTruthy();
  });
});
