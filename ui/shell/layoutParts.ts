// What MainWindow hands both layouts: the parts it makes, which the wide or the narrow layout
// places.
import type { ReactNode } from "react";
import type { MainView } from "./mainWindowState";

export interface LayoutParts {
  connected: boolean;
  view: MainView;
  /** The control column's sections. */
  controls: ReactNode;
  /** The tags table, while not connected. */
  tags: ReactNode;
  log: ReactNode;
  /** While connected, the one of these that the view names. */
  alarms: ReactNode;
  browser: ReactNode;
}
