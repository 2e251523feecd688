// The main window's own state: which view and tab are shown, the connected device, and which of
// its dialogs are open.
import type { ConnectedDevice } from "../connection/actions";

export type MainView = "browse" | "alarms";
export type Tab = "connect" | "data" | "log";

export interface MainWindowState {
  /** What the main area shows while connected. */
  view: MainView;
  /** The narrow layout's tab; kept while the wide layout is shown. */
  tab: Tab;
  connectedDevice: ConnectedDevice | null;
  aboutOpen: boolean;
  /** The name of the tag whose write dialog is open. */
  writeTarget: string | null;
  /** The object browser opens these for a selected Trend Log or Schedule; drawn while set. */
  trendLogInstance: number | null;
  scheduleInstance: number | null;
}

export const initialMainWindow: MainWindowState = {
  view: "browse",
  tab: "connect",
  connectedDevice: null,
  aboutOpen: false,
  writeTarget: null,
  trendLogInstance: null,
  scheduleInstance: null,
};

export type MainDialog = "about" | "write" | "trendLog" | "schedule";

const closedDialog: Record<MainDialog, Partial<MainWindowState>> = {
  about: { aboutOpen: false },
  write: { writeTarget: null },
  trendLog: { trendLogInstance: null },
  schedule: { scheduleInstance: null },
};

export type MainWindowAction =
  | { type: "connected"; device: ConnectedDevice }
  | { type: "disconnected" }
  | { type: "viewChosen"; view: MainView }
  | { type: "tabChosen"; tab: Tab }
  | { type: "aboutOpened" }
  | { type: "writeOpened"; target: string }
  | { type: "trendLogOpened"; instance: number }
  | { type: "scheduleOpened"; instance: number }
  | { type: "closed"; dialog: MainDialog };

export function mainWindowReducer(s: MainWindowState, action: MainWindowAction): MainWindowState {
  switch (action.type) {
    // Connecting and disconnecting both return the main area to the object browser.
    case "connected":
      return { ...s, view: "browse", connectedDevice: action.device };
    case "disconnected":
      return { ...s, view: "browse", connectedDevice: null };
    case "viewChosen":
      return { ...s, view: action.view };
    case "tabChosen":
      return { ...s, tab: action.tab };
    case "aboutOpened":
      return { ...s, aboutOpen: true };
    case "writeOpened":
      return { ...s, writeTarget: action.target };
    case "trendLogOpened":
      return { ...s, trendLogInstance: action.instance };
    case "scheduleOpened":
      return { ...s, scheduleInstance: action.instance };
    case "closed":
      return { ...s, ...closedDialog[action.dialog] };
  }
}
