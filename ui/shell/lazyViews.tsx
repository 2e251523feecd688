// The views that only a connection or a user's action shows load as chunks of their own on first
// use, so that the page's first script holds only the first screen: the views of a connection
// (one chunk, connectedViews.ts), the discovered-devices dialog, About and the control panel's
// page. A view whose chunk has come draws at once; one shown before draws nothing in its place
// until the chunk is there (a few milliseconds, from the embedded files). The views of a
// connection, which take the tags table's place, are fetched as the connection is asked for.
import { lazy, Suspense, useState, type ComponentType } from "react";

export interface LazyView<P extends object> {
  (props: P): React.JSX.Element;
  /** Fetches the view's chunk now; later calls and the first draw share that fetch. */
  preload(): Promise<void>;
}

export function lazyView<P extends object>(load: () => Promise<ComponentType<P>>): LazyView<P> {
  let loaded: ComponentType<P> | null = null;
  let pending: Promise<{ default: ComponentType<P> }> | null = null;
  const fetchChunk = () =>
    (pending ??= load().then((view) => {
      loaded = view;
      return { default: view };
    }));
  const Lazy = lazy(fetchChunk) as unknown as ComponentType<P>;
  function View(props: P) {
    // Chosen once per mount, so that a view's state never moves from one component to another.
    const [Loaded] = useState(() => loaded);
    if (Loaded) return <Loaded {...props} />;
    return (
      <Suspense fallback={null}>
        <Lazy {...props} />
      </Suspense>
    );
  }
  return Object.assign(View, { preload: () => fetchChunk().then(() => undefined) });
}

const connected = () => import("./connectedViews");
export const ObjectBrowser = lazyView(() => connected().then((m) => m.ObjectBrowser));
export const AlarmPanel = lazyView(() => connected().then((m) => m.AlarmPanel));
export const TrendChart = lazyView(() => connected().then((m) => m.TrendChart));
export const TrendLogDialog = lazyView(() => connected().then((m) => m.TrendLogDialog));
export const ScheduleDialog = lazyView(() => connected().then((m) => m.ScheduleDialog));

export const DiscoveredDevicesDialog = lazyView(() =>
  import("../connection/DiscoveredDevicesDialog").then((m) => m.DiscoveredDevicesDialog),
);
export const AboutDialog = lazyView(() => import("./AboutDialog").then((m) => m.AboutDialog));
export const DevicePanelPage = lazyView(() => import("../simulator/DevicePanelPage").then((m) => m.DevicePanelPage));

/** What a connection shows in place of the tags table: fetched as the connection is asked for. */
export function preloadConnectedViews(): void {
  for (const view of [ObjectBrowser, AlarmPanel, TrendChart, TrendLogDialog, ScheduleDialog]) {
    view.preload().catch(() => undefined);
  }
}
