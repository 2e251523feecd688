import { DevicePanelPage } from "../simulator/DevicePanelPage";
import { MainWindow } from "./MainWindow";

export type PageView = "device-panel" | "main";

/** Only the exact hash "#/sim" is the control panel's page. */
export function pageForHash(hash: string): PageView {
  return hash === "#/sim" ? "device-panel" : "main";
}

// Read once at load: a later change of the hash is not followed.
const initialPage = pageForHash(typeof location === "undefined" ? "" : location.hash);

export function UiEntry({ page = initialPage }: { page?: PageView }) {
  return page === "device-panel" ? <DevicePanelPage /> : <MainWindow />;
}
