// The main window before any chunk of its views has come: nothing here preloads them, so each
// view waits for its chunk, and shows once it is there.
import { cleanup, fireEvent, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { fakeNative } from "../testing/fakeNative";
import { MainWindow } from "./MainWindow";

// Every call is answered at once with null: connect succeeds.
const bridge = fakeNative();

afterEach(cleanup);

describe("views on first use", () => {
  it("a chosen template's description and fields show once its points have come", async () => {
    bridge.render(<MainWindow />);
    const section = within(screen.getByRole("heading", { name: "Simulation" }).closest("section")!);
    fireEvent.change(section.getByRole("combobox"), { target: { value: "vav" } });
    expect((section.getByRole("combobox") as HTMLSelectElement).value).toBe("vav");
    expect(section.queryByRole("button", { name: "Start Simulation" })).toBeNull();
    expect(await section.findByText("Zone-level VAV box with temperature, airflow, occupancy")).toBeTruthy();
    expect(section.getByRole("button", { name: "Start Simulation" })).toBeTruthy();
  });

  it("a connection shows the object browser in the tags table's place, and About opens", async () => {
    bridge.render(<MainWindow />);
    fireEvent.click(screen.getByText("Connect"));
    expect(await screen.findByRole("button", { name: "Browse Objects" })).toBeTruthy();
    expect(document.querySelector(".tags-area")).toBeNull();

    fireEvent.click(screen.getByRole("button", { name: "Info" }));
    expect(await screen.findByRole("dialog", { name: "About Telvane" })).toBeTruthy();
  });
});
