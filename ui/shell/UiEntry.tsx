import { DevicePanelPage } from "./lazyViews";
import { MainWindow } from "./MainWindow";
import { initialPage, type PageView } from "./page";

export { pageForHash, type PageView } from "./page";

export function UiEntry({ page = initialPage }: { page?: PageView }) {
  return page === "device-panel" ? <DevicePanelPage /> : <MainWindow />;
}
