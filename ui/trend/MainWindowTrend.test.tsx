import { cleanup, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { fakeNative } from "../testing/fakeNative";
import { loadLazyViews } from "../testing/lazyViews";

import { MainWindow } from "../shell/MainWindow";
import { pendingCalls } from "../testing/pendingCalls";

const bridge = fakeNative();
const render = bridge.render;

const native = pendingCalls();
const { answer, madeOf } = native;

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

async function connectAndBrowse() {
  render(<MainWindow />);
  fireEvent.click(screen.getByText("Connect"));
  await answer("connect");
  fireEvent.click(screen.getByRole("button", { name: "Browse Objects" }));
  await answer("browse_objects", [
    { object_type: "analogInput", object_instance: 1, object_name: "Supply" },
    { object_type: "trendLog", object_instance: 4, object_name: "Supply Log" },
  ]);
}

describe("MainWindow live trend and dialogs", () => {
  it("starts the COV listener on connecting, and the chart button adds the object to the panel", async () => {
    await connectAndBrowse();
    expect(madeOf("start_cov_listener")).toHaveLength(1);
    expect(bridge.listen).toHaveBeenCalledWith("cov-notification", expect.any(Function));
    expect(screen.getByText("Click the chart icon on an object to add it to the trend")).toBeTruthy();
    expect((document.querySelector(".trend-panel") as HTMLElement).style.height).toBe("220px");

    fireEvent.click(screen.getByText("Analog Input"));
    fireEvent.click(screen.getByTitle("Add to trend"));
    expect(screen.getByRole("img", { name: "Trend chart showing live data" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Remove Supply from trend" })).toBeTruthy();
    expect(screen.getByTitle("Remove from trend")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Remove Supply from trend" }));
    expect(screen.getByText("Click the chart icon on an object to add it to the trend")).toBeTruthy();
  });

  it("a selected Trend Log opens its dialog over the window; closing empties it", async () => {
    await connectAndBrowse();
    fireEvent.click(screen.getByText("Trend Log"));
    fireEvent.click(screen.getByText("Supply Log"));
    await answer("read_object_properties", { object_type: "trendLog", object_instance: 4, properties: [] });
    fireEvent.click(screen.getByRole("button", { name: "Open Trend Log" }));
    expect(screen.getByRole("dialog", { name: "Trend Log #4" })).toBeTruthy();
    expect(madeOf("read_trend_log_count")).toEqual([{ objectInstance: 4 }]);
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(screen.queryByRole("dialog", { name: "Trend Log #4" })).toBeNull();
  });
});
