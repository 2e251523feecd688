// What both layouts show of the data: the tags table and the log while not connected, the
// object browser or the alarm panel while connected.
import { AlarmPanel } from "../alarms/AlarmPanel";
import { ObjectBrowser, type ObjectBrowserProps } from "../browser/ObjectBrowser";
import { tagRows } from "../connection/tags";
import { TagsTable } from "../connection/TagsTable";
import { CommunicationLog } from "../widgets/CommunicationLog";
import type { MainWindowState } from "./useMainWindow";

export function TagsView({ main }: { main: MainWindowState }) {
  return <TagsTable rows={tagRows(main.store.values, main.simulation.rows)} onRowClick={main.setWriteTarget} />;
}

export function LogView({ main }: { main: MainWindowState }) {
  return (
    <CommunicationLog entries={main.entries} onExport={(name) => main.appendLog("info", `Log exported to ${name}`)} />
  );
}

export function AlarmsView({ main }: { main: MainWindowState }) {
  return <AlarmPanel connected={main.store.connected} />;
}

/** The object browser wired to the trend and the dialogs; the wide layout also logs selections. */
export function BrowserView({
  main,
  onObjectSelect,
}: {
  main: MainWindowState;
  onObjectSelect?: ObjectBrowserProps["onObjectSelect"];
}) {
  const { trendKeys, trend, setTrendLogInstance, setScheduleInstance } = main;
  return (
    <ObjectBrowser
      trendKeys={trendKeys}
      onToggleTrend={trend.toggle}
      onObjectSelect={onObjectSelect}
      onOpenTrendLog={setTrendLogInstance}
      onOpenSchedule={setScheduleInstance}
    />
  );
}
