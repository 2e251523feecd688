import { describe, expect, it } from "vitest";
import type { BacnetObjectDetail, BacnetObjectInfo } from "../bridge/types";
import { initialObjectBrowser, objectBrowserReducer, type ObjectBrowserAction } from "./objectBrowserState";

const av1: BacnetObjectInfo = { object_type: "analogValue", object_instance: 1, object_name: null };
const detail = { object_type: "analogValue", object_instance: 1, properties: [] } as unknown as BacnetObjectDetail;
const run = (...actions: ObjectBrowserAction[]) => actions.reduce(objectBrowserReducer, initialObjectBrowser);

describe("objectBrowserReducer", () => {
  it("a browse keeps the open groups and clears the list, the selection, its properties and the error", () => {
    const s = run(
      { type: "browsed", objects: [av1] },
      { type: "groupToggled", objectType: "analogValue" },
      { type: "selected", selection: { type: "analogValue", instance: 1 } },
      { type: "propertiesRead", detail },
      { type: "writeFailed", error: "Not connected" },
      { type: "browseStarted" },
    );
    expect(s).toEqual({
      ...initialObjectBrowser,
      browsing: true,
      expanded: new Set(["analogValue"]),
    });
  });
});
