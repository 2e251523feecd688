export const ObjectTypeDisplayNames: Readonly<Record<string, string>> = {
  analogInput: "Analog Input",
  analogOutput: "Analog Output",
  analogValue: "Analog Value",
  binaryInput: "Binary Input",
  binaryOutput: "Binary Output",
  binaryValue: "Binary Value",
  multiStateInput: "Multi-State Input",
  multiStateOutput: "Multi-State Output",
  multiStateValue: "Multi-State Value",
  device: "Device",
  trendLog: "Trend Log",
  trendLogMultiple: "Trend Log Multiple",
  schedule: "Schedule",
  calendar: "Calendar",
  notificationClass: "Notification Class",
};

/** Display name of an object type; a type outside the table keeps its own text. */
export function objectTypeDisplayName(type: string): string {
  return Object.hasOwn(ObjectTypeDisplayNames, type) ? ObjectTypeDisplayNames[type] : type;
}

export type ObjectTypeIconKind =
  "gauge" | "activity" | "toggle" | "listTree" | "server" | "lineChart" | "calendarClock" | "calendar" | "bell" | "box";

/** Which icon an object type gets; the order of the tests matters (analogInput before analog). */
export function objectTypeIconKind(type: string): ObjectTypeIconKind {
  if (type.startsWith("analogInput") || type.startsWith("analogOutput")) return "gauge";
  if (type.startsWith("analog")) return "activity";
  if (type.startsWith("binary")) return "toggle";
  if (type.startsWith("multiState")) return "listTree";
  if (type === "device") return "server";
  if (type.startsWith("trendLog")) return "lineChart";
  if (type === "schedule") return "calendarClock";
  if (type === "calendar") return "calendar";
  if (type === "notificationClass") return "bell";
  return "box";
}

/** Object types whose present value the page writes. */
export const WritableObjectTypes: readonly string[] = [
  "analogOutput",
  "analogValue",
  "binaryOutput",
  "binaryValue",
  "multiStateOutput",
  "multiStateValue",
];

export function isWritableProperty(objectType: string, propertyName: string): boolean {
  return propertyName === "presentValue" && WritableObjectTypes.includes(objectType);
}
