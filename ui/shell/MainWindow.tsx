import { useCallback, useMemo, useState } from "react";
import { AlarmPanel } from "../alarms/AlarmPanel";
import type { BacnetObjectInfo } from "../bridge/types";
import { ObjectBrowser } from "../browser/ObjectBrowser";
import {
  connectAction,
  disconnectAction,
  type ConnectedDevice,
  type ConnectionActionHost,
  type ConnectTarget,
} from "../connection/actions";
import { useConnectionStore } from "../connection/ConnectionStore";
import { DiscoverDevicesButton } from "../connection/DiscoverDevices";
import { DiscoveredDevicesDialog } from "../connection/DiscoveredDevicesDialog";
import { useDiscovery } from "../connection/discovery";
import { tagRows, writeFromTagsTable } from "../connection/tags";
import { TagsTable } from "../connection/TagsTable";
import { SimulationSection } from "../simulator/SimulationSection";
import { useSimulation } from "../simulator/useSimulation";
import { ScheduleDialog } from "../trend/ScheduleDialog";
import { TrendChart } from "../trend/TrendChart";
import { TrendLogDialog } from "../trend/TrendLogDialog";
import { useTrendStore, type TrendStore } from "../trend/TrendStore";
import { CommunicationLog } from "../widgets/CommunicationLog";
import { ConnectionForm, type ConnectionField, type FormValues } from "../widgets/ConnectionForm";
import { appendLogEntry, type AppendLog, type LogEntry } from "../widgets/log";
import { WriteValueDialog } from "../widgets/WriteValueDialog";
import { AboutDialog } from "./AboutDialog";
import { useSplitters, type SplitterKind } from "./splitters";
import { StatusBar } from "./StatusBar";
import { TitleBar } from "./TitleBar";
import { UpdateBanner } from "./UpdateBanner";
import { useNarrow } from "./useNarrow";
import { useUpdate } from "./useUpdate";

export const ConnectionFields: ConnectionField[] = [
  { name: "ip", label: "IP Address", type: "text", default: "192.168.1.10" },
  { name: "port", label: "Port", type: "number", default: 47808 },
  { name: "deviceId", label: "Device ID", type: "number", default: 100 },
];

type MainView = "browse" | "alarms";
export type Tab = "connect" | "data" | "log";

const tabs: { value: Tab; label: string }[] = [
  { value: "connect", label: "Connect" },
  { value: "data", label: "Data" },
  { value: "log", label: "Log" },
];

function Splitter({ kind, dragging, onStart }: { kind: SplitterKind; dragging: SplitterKind | null; onStart: (k: SplitterKind) => (e: React.MouseEvent) => void }) {
  const cls = ["splitter", kind === "left" ? "splitter-col" : "splitter-row", dragging === kind ? "dragging" : "", dragging ? "" : "idle"]
    .filter(Boolean)
    .join(" ");
  return <div className={cls} data-splitter={kind} onMouseDown={onStart(kind)} />;
}

function TrendPanel({ trend, height }: { trend: TrendStore; height: number }) {
  return (
    <div className="trend-panel" style={{ height }}>
      {trend.hasSeries ? (
        <TrendChart
          series={trend.series.map((s) => ({ id: s.key, name: s.name, color: s.color, source: s.source, points: s.points }))}
          onRemove={trend.remove}
          windowSec={trend.windowSec}
          onWindowChange={trend.setWindowSec}
          pollMs={trend.pollMs}
          onPollMsChange={trend.setPollMs}
          onSourceChange={trend.setSource}
          theme="dark"
        />
      ) : (
        <div className="trend-hint">Click the chart icon on an object to add it to the trend</div>
      )}
    </div>
  );
}

export function MainWindow() {
  const [entries, setEntries] = useState<LogEntry[]>([]);
  const appendLog = useCallback<AppendLog>((direction, message) => {
    setEntries((list) => appendLogEntry(list, direction, message));
  }, []);

  // A failed connect is logged once, by the connect action's own line with the attempt's text.
  const store = useConnectionStore({
    onError: (text, origin) => {
      if (origin !== "connect") appendLog("error", text);
    },
  });
  const trend = useTrendStore(store.connected);
  const simulation = useSimulation(appendLog);
  const update = useUpdate();
  const narrow = useNarrow();
  const { sizes, dragging, start } = useSplitters();

  const [view, setView] = useState<MainView>("browse");
  const [tab, setTab] = useState<Tab>("connect");
  const [connectedDevice, setConnectedDevice] = useState<ConnectedDevice | null>(null);
  const [aboutOpen, setAboutOpen] = useState(false);
  const [writeTarget, setWriteTarget] = useState<string | null>(null);
  // The object browser opens these for a selected Trend Log or Schedule; drawn while set.
  const [trendLogInstance, setTrendLogInstance] = useState<number | null>(null);
  const [scheduleInstance, setScheduleInstance] = useState<number | null>(null);

  const host: ConnectionActionHost = {
    store,
    appendLog,
    onConnected: (device) => {
      setView("browse");
      setConnectedDevice(device);
    },
    onDisconnected: () => {
      setView("browse");
      setConnectedDevice(null);
    },
  };
  const connect = (target: ConnectTarget) => connectAction(host, target);
  const disconnect = () => disconnectAction(host);
  const discovery = useDiscovery(appendLog, connect);
  const submitForm = (v: FormValues) => void connect({ ip: String(v.ip), port: Number(v.port), deviceId: Number(v.deviceId) });

  const initialValues = useMemo<FormValues | undefined>(
    () => (connectedDevice ? { ip: connectedDevice.ip, port: connectedDevice.port, deviceId: connectedDevice.device_id } : undefined),
    [connectedDevice],
  );
  const trendKeys = useMemo(() => new Set(trend.series.map((s) => s.key)), [trend.series]);
  const logSelection = (o: BacnetObjectInfo) => appendLog("info", `Selected ${o.object_type}:${o.object_instance}`);

  const controlSections = (
    <>
      <section className="control-section">
        <h3 className="section-heading">Connection</h3>
        <ConnectionForm
          fields={ConnectionFields}
          onSubmit={submitForm}
          onDisconnect={disconnect}
          onCancel={store.cancel}
          connected={store.connected}
          loading={store.loading}
          initialValues={initialValues}
        />
      </section>
      {store.connected && (
        <div className="view-buttons">
          {(["browse", "alarms"] as const).map((v) => (
            <button key={v} type="button" className={view === v ? "btn-column active" : "btn-column"} aria-pressed={view === v} onClick={() => setView(v)}>
              {v === "browse" ? "Browse" : "Alarms"}
            </button>
          ))}
        </div>
      )}
      <DiscoverDevicesButton onDiscover={() => void discovery.discover()} />
      <section className="control-section">
        <h3 className="section-heading">Simulation</h3>
        <SimulationSection simulation={simulation} />
      </section>
    </>
  );

  const tagsTable = (
    <TagsTable rows={tagRows(store.values, simulation.rows)} onRowClick={setWriteTarget} />
  );
  const log = <CommunicationLog entries={entries} onExport={(name) => appendLog("info", `Log exported to ${name}`)} />;

  const wide = (
    <div className="main-row">
      <aside className="control-column" style={{ width: sizes.left, cursor: dragging ? "col-resize" : undefined }}>
        {controlSections}
      </aside>
      <Splitter kind="left" dragging={dragging} onStart={start} />
      <main className="main-area" style={{ padding: view === "browse" ? 0 : 8 }}>
        {store.connected ? (
          view === "alarms" ? (
            <AlarmPanel connected={store.connected} />
          ) : (
            <>
              <div className="browser-area">
                <ObjectBrowser
                  trendKeys={trendKeys}
                  onToggleTrend={trend.toggle}
                  onObjectSelect={logSelection}
                  onOpenTrendLog={setTrendLogInstance}
                  onOpenSchedule={setScheduleInstance}
                />
              </div>
              <Splitter kind="trend" dragging={dragging} onStart={start} />
              <TrendPanel trend={trend} height={sizes.trend} />
            </>
          )
        ) : (
          <>
            <div className="tags-area" style={{ height: sizes.table }}>
              {tagsTable}
            </div>
            <Splitter kind="table" dragging={dragging} onStart={start} />
            <div className="log-area">{log}</div>
          </>
        )}
      </main>
    </div>
  );

  const narrowLayout = (
    <>
      <div className="narrow-content">
        {tab === "connect" && <div className="narrow-sections">{controlSections}</div>}
        {tab === "data" &&
          (store.connected ? (
            view === "alarms" ? (
              <AlarmPanel connected={store.connected} />
            ) : (
              <ObjectBrowser
                trendKeys={trendKeys}
                onToggleTrend={trend.toggle}
                onOpenTrendLog={setTrendLogInstance}
                onOpenSchedule={setScheduleInstance}
              />
            )
          ) : (
            tagsTable
          ))}
        {tab === "log" && <div className="narrow-log">{log}</div>}
      </div>
      <nav className="tab-bar" role="tablist">
        {tabs.map((t) => (
          <button key={t.value} type="button" role="tab" aria-selected={tab === t.value} className={tab === t.value ? "tab active" : "tab"} onClick={() => setTab(t.value)}>
            {t.label}
          </button>
        ))}
      </nav>
    </>
  );

  return (
    <div className={dragging ? "main-window dragging" : "main-window"}>
      {update.offered && (
        <UpdateBanner version={update.offered.version} progress={update.progress} onUpdate={update.update} onLater={update.later} />
      )}
      <TitleBar title="Telvane" connected={store.connected} onDisconnect={disconnect} onInfo={() => setAboutOpen(true)} />
      {narrow ? narrowLayout : wide}
      <StatusBar connected={store.connected} error={store.error} device={connectedDevice} />
      {writeTarget !== null && (
        <WriteValueDialog
          address={writeTarget}
          onCancel={() => setWriteTarget(null)}
          onSubmit={(valueText, dataType) => {
            void writeFromTagsTable(store, appendLog, writeTarget, valueText, dataType).finally(() => setWriteTarget(null));
          }}
        />
      )}
      {discovery.open && (
        <DiscoveredDevicesDialog
          devices={discovery.devices}
          scanning={discovery.scanning}
          connectingInstance={discovery.connectingInstance}
          onConnect={(d) => void discovery.connectDevice(d)}
          onClose={discovery.close}
        />
      )}
      {trendLogInstance !== null && <TrendLogDialog objectInstance={trendLogInstance} onClose={() => setTrendLogInstance(null)} />}
      {scheduleInstance !== null && <ScheduleDialog objectInstance={scheduleInstance} onClose={() => setScheduleInstance(null)} />}
      {aboutOpen && <AboutDialog onClose={() => setAboutOpen(false)} />}
    </div>
  );
}
