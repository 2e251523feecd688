// The object browser's state and what a browse, a selection and a write do to it.
import type { BacnetObjectDetail, BacnetObjectInfo } from "../bridge/types";

/** The selected object; the Device inspector's selection has no instance of its own. */
export interface Selection {
  type: string;
  instance: number | null;
}

export const DeviceType = "device";

export interface ObjectBrowserState {
  /** The last browse's answer. */
  objects: BacnetObjectInfo[];
  browsing: boolean;
  /** The last failed browse or write. */
  error: string | null;
  selection: Selection | null;
  /** The object types whose group is open. */
  expanded: ReadonlySet<string>;
  /** The last read of the selection's properties. */
  detail: BacnetObjectDetail | null;
  /** A read for a new selection runs. */
  loading: boolean;
}

export const initialObjectBrowser: ObjectBrowserState = {
  objects: [],
  browsing: false,
  error: null,
  selection: null,
  expanded: new Set(),
  detail: null,
  loading: false,
};

export type ObjectBrowserAction =
  | { type: "browseStarted" }
  | { type: "browsed"; objects: BacnetObjectInfo[] }
  | { type: "browseFailed"; error: string }
  | { type: "groupToggled"; objectType: string }
  | { type: "selected"; selection: Selection }
  | { type: "deviceSelected" }
  | { type: "propertiesRead"; detail: BacnetObjectDetail | null }
  | { type: "reread"; detail: BacnetObjectDetail | null }
  | { type: "writeFailed"; error: string };

export function objectBrowserReducer(s: ObjectBrowserState, action: ObjectBrowserAction): ObjectBrowserState {
  switch (action.type) {
    case "browseStarted":
      // The open groups stay open for the new list.
      return { ...s, browsing: true, error: null, objects: [], selection: null, detail: null, loading: false };
    case "browsed":
      return { ...s, objects: action.objects, browsing: false };
    case "browseFailed":
      return { ...s, error: action.error, browsing: false };
    case "groupToggled": {
      const expanded = new Set(s.expanded);
      if (!expanded.delete(action.objectType)) expanded.add(action.objectType);
      return { ...s, expanded };
    }
    case "selected":
      return { ...s, selection: action.selection, loading: true, detail: null };
    case "deviceSelected":
      return { ...s, selection: { type: DeviceType, instance: null }, loading: false, detail: null };
    case "propertiesRead":
      return { ...s, detail: action.detail, loading: false };
    case "reread":
      // A write's read again does not show the loading state.
      return { ...s, detail: action.detail };
    case "writeFailed":
      return { ...s, error: action.error };
  }
}
