import { describe, expect, it } from "vitest";
import { isWritableProperty, objectTypeDisplayName, objectTypeIconKind } from "./objectTypes";

describe("objectTypeDisplayName", () => {
  it.each([
    ["analogInput", "Analog Input"],
    ["analogOutput", "Analog Output"],
    ["analogValue", "Analog Value"],
    ["binaryInput", "Binary Input"],
    ["binaryOutput", "Binary Output"],
    ["binaryValue", "Binary Value"],
    ["multiStateInput", "Multi-State Input"],
    ["multiStateOutput", "Multi-State Output"],
    ["multiStateValue", "Multi-State Value"],
    ["device", "Device"],
    ["trendLog", "Trend Log"],
    ["trendLogMultiple", "Trend Log Multiple"],
    ["schedule", "Schedule"],
    ["calendar", "Calendar"],
    ["notificationClass", "Notification Class"],
    // Outside the table the text stays as it is.
    ["Loop", "Loop"],
    ["accumulator", "accumulator"],
    ["toString", "toString"],
    ["", ""],
  ])("%s -> %s", (type, expected) => {
    expect(objectTypeDisplayName(type)).toBe(expected);
  });
});

describe("objectTypeIconKind", () => {
  it.each([
    ["analogInput", "gauge"],
    ["analogOutput", "gauge"],
    ["analogOutputX", "gauge"],
    ["analogValue", "activity"],
    ["analog", "activity"],
    ["binaryInput", "toggle"],
    ["binaryValue", "toggle"],
    ["multiStateValue", "listTree"],
    ["device", "server"],
    ["deviceX", "box"],
    ["trendLog", "lineChart"],
    ["trendLogMultiple", "lineChart"],
    ["schedule", "calendarClock"],
    ["calendar", "calendar"],
    ["notificationClass", "bell"],
    ["Loop", "box"],
    ["AnalogInput", "box"],
    ["", "box"],
  ])("%s -> %s", (type, expected) => {
    expect(objectTypeIconKind(type)).toBe(expected);
  });
});

describe("isWritableProperty", () => {
  it.each<[string, string, boolean]>([
    ["analogOutput", "presentValue", true],
    ["analogValue", "presentValue", true],
    ["binaryOutput", "presentValue", true],
    ["binaryValue", "presentValue", true],
    ["multiStateOutput", "presentValue", true],
    ["multiStateValue", "presentValue", true],
    ["analogInput", "presentValue", false],
    ["binaryInput", "presentValue", false],
    ["multiStateInput", "presentValue", false],
    ["schedule", "presentValue", false],
    ["analogValue", "highLimit", false],
    ["analogValue", "outOfService", false],
    ["analogValue", "PresentValue", false],
  ])("%s.%s -> %s", (type, property, expected) => {
    expect(isWritableProperty(type, property)).toBe(expected);
  });
});
