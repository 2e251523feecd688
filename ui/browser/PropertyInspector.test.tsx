import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { BacnetPropertyEntry } from "../bridge/types";
import { PropertyInspector } from "./PropertyInspector";

afterEach(cleanup);

const entry = (
  property_name: string,
  property_identifier: number,
  value: BacnetPropertyEntry["value"],
): BacnetPropertyEntry => ({
  property_name,
  property_identifier,
  value,
  raw_value: "",
});

const twelve: BacnetPropertyEntry[] = [
  entry("objectName", 77, { String: "AV 1" }),
  entry("description", 28, { String: "" }),
  entry("presentValue", 85, { Real: 21.5 }),
  entry("statusFlags", 111, "Null"),
  entry("units", 117, { Enum: 62 }),
  entry("reliability", 103, { Enum: 0 }),
  entry("outOfService", 81, { Boolean: false }),
  entry("eventState", 36, { Enum: 0 }),
  entry("notificationClass", 17, { Unsigned: 1 }),
  entry("highLimit", 45, { Real: 30 }),
  entry("lowLimit", 59, { Real: 10 }),
  entry("covIncrement", 22, { Real: 0.5 }),
];

describe("PropertyInspector", () => {
  it.each<[BacnetPropertyEntry[], string]>([
    [twelve.slice(0, 1), "1 property"],
    [twelve, "12 properties"],
    [[], "0 properties"],
  ])("counts %#", (properties, text) => {
    render(<PropertyInspector objectType="analogValue" objectInstance={1} properties={properties} loading={false} />);
    expect(screen.getByText(text)).toBeTruthy();
  });

  it("draws rows in order with formatted names and zebra backgrounds", () => {
    render(
      <PropertyInspector
        objectType="analogValue"
        objectInstance={1}
        properties={twelve}
        loading={false}
        units="Degrees Celsius"
        unitsSymbol="°C"
      />,
    );
    const rows = [...document.querySelectorAll("tr.property-inspector-row")];
    expect(rows.map((r) => r.querySelector(".property-inspector-name")?.textContent)).toEqual([
      "Object Name",
      "Description",
      "Present Value",
      "Status Flags",
      "Units",
      "Reliability",
      "Out Of Service",
      "Event State",
      "Notification Class",
      "High Limit",
      "Low Limit",
      "Cov Increment",
    ]);
    expect(rows[2].textContent).toBe("Present Value21.5 °C");
    expect(rows[4].textContent).toBe("UnitsDegrees Celsius");
    expect(rows[0].getAttribute("style")).toContain("var(--card)");
    expect(rows[1].getAttribute("style")).toBeNull();
  });

  it("puts the pencil on the present value only, and hands over text and case", () => {
    const onWrite = vi.fn();
    render(
      <PropertyInspector
        objectType="analogValue"
        objectInstance={1}
        properties={twelve}
        loading={false}
        onWrite={onWrite}
      />,
    );
    const pencils = document.querySelectorAll(".property-inspector-edit");
    expect(pencils).toHaveLength(1);
    expect(pencils[0].closest("tr")?.className).toBe("property-inspector-row");
    fireEvent.click(screen.getByTitle("Write presentValue"));
    expect(onWrite).toHaveBeenCalledWith("presentValue", "21.5", "Real");
  });

  it("has no pencil without a write action", () => {
    render(<PropertyInspector objectType="analogValue" objectInstance={1} properties={twelve} loading={false} />);
    expect(document.querySelector(".property-inspector-edit")).toBeNull();
  });

  it("shows the loader while loading", () => {
    render(<PropertyInspector objectType="multiStateValue" objectInstance={3} properties={[]} loading={true} />);
    expect(screen.getByText("Multi-State Value #3")).toBeTruthy();
    expect(screen.getByText("Loading properties...")).toBeTruthy();
    expect(document.querySelector(".spinner")).toBeTruthy();
    expect(screen.queryByText("No properties found")).toBeNull();
  });
});
