// The main window: it makes each view once, wired to the connection, the trend, the simulation
// and the log, and the wide or the narrow layout places them. The views of a connection load on
// first use (lazyViews.tsx).
import { TagsTable } from "../connection/TagsTable";
import { SimulationSection } from "../simulator/SimulationSection";
import { CommunicationLog } from "../widgets/CommunicationLog";
import { ControlSections } from "./ControlSections";
import type { LayoutParts } from "./layoutParts";
import { AlarmPanel, ObjectBrowser } from "./lazyViews";
import { MainDialogs } from "./MainDialogs";
import { NarrowLayout } from "./NarrowLayout";
import { StatusBar } from "./StatusBar";
import { TitleBar } from "./TitleBar";
import { TrendPanel } from "./TrendPanel";
import { UpdateBanner } from "./UpdateBanner";
import { useMainWindow } from "./useMainWindow";
import { WideLayout } from "./WideLayout";

export { ConnectionFields } from "./ControlSections";
export type { Tab } from "./mainWindowState";

export function MainWindow() {
  const main = useMainWindow();
  const { state, store, trend, simulation, discovery, update, splitters, narrow } = main;
  const parts: LayoutParts = {
    connected: store.connected,
    view: state.view,
    controls: (
      <ControlSections
        onSubmit={main.submitForm}
        onDisconnect={main.disconnect}
        onCancel={store.cancel}
        connected={store.connected}
        loading={store.loading}
        initialValues={main.initialValues}
        view={state.view}
        onViewChange={main.showView}
        onDiscover={() => void discovery.discover()}
        simulation={<SimulationSection {...simulation} />}
      />
    ),
    tags: <TagsTable values={store.values} simulationRows={simulation.rows} onRowClick={main.openWrite} />,
    log: <CommunicationLog entries={main.entries} onExport={main.logExport} />,
    alarms: <AlarmPanel connected={store.connected} />,
    // Only the wide layout logs a selection.
    browser: (
      <ObjectBrowser
        trendKeys={main.trendKeys}
        onToggleTrend={trend.toggle}
        onObjectSelect={narrow ? undefined : main.logSelection}
        onOpenTrendLog={main.openTrendLog}
        onOpenSchedule={main.openSchedule}
      />
    ),
  };
  return (
    <div className={splitters.dragging ? "main-window dragging" : "main-window"}>
      {update.offered && (
        <UpdateBanner
          version={update.offered.version}
          progress={update.progress}
          onUpdate={update.update}
          onLater={update.later}
        />
      )}
      <TitleBar title="Telvane" connected={store.connected} onDisconnect={main.disconnect} onInfo={main.openAbout} />
      {narrow ? (
        <NarrowLayout {...parts} tab={state.tab} onTabChange={main.showTab} />
      ) : (
        <WideLayout {...parts} {...splitters} trend={<TrendPanel {...trend} height={splitters.sizes.trend} />} />
      )}
      <StatusBar connected={store.connected} error={store.error} device={state.connectedDevice} />
      <MainDialogs
        writeTarget={state.writeTarget}
        trendLogInstance={state.trendLogInstance}
        scheduleInstance={state.scheduleInstance}
        aboutOpen={state.aboutOpen}
        discovery={discovery}
        onWrite={main.writeTag}
        onClose={main.close}
      />
    </div>
  );
}
