// The main window's state: the log, the connection, the trend, the simulation, which view and
// tab are shown, and which dialog is open.
import { useCallback, useMemo, useState } from "react";
import type { BacnetObjectInfo } from "../bridge/types";
import {
  connectAction,
  disconnectAction,
  type ConnectedDevice,
  type ConnectionActionHost,
  type ConnectTarget,
} from "../connection/actions";
import { useConnectionStore } from "../connection/ConnectionStore";
import { useDiscovery } from "../connection/discovery";
import { useSimulation } from "../simulator/useSimulation";
import { useTrendStore } from "../trend/TrendStore";
import type { FormValues } from "../widgets/ConnectionForm";
import { appendLogEntry, type AppendLog, type LogEntry } from "../widgets/log";
import { useSplitters } from "./splitters";
import { useNarrow } from "./useNarrow";
import { useUpdate } from "./useUpdate";

export type MainView = "browse" | "alarms";
export type Tab = "connect" | "data" | "log";

export type MainWindowState = ReturnType<typeof useMainWindow>;

function useLogEntries() {
  const [entries, setEntries] = useState<LogEntry[]>([]);
  const appendLog = useCallback<AppendLog>((direction, message) => {
    setEntries((list) => appendLogEntry(list, direction, message));
  }, []);
  return { entries, appendLog };
}

export function useMainWindow() {
  const { entries, appendLog } = useLogEntries();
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
  const splitters = useSplitters();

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
  const submitForm = (v: FormValues) =>
    void connect({ ip: String(v.ip), port: Number(v.port), deviceId: Number(v.deviceId) });

  const initialValues = useMemo<FormValues | undefined>(
    () =>
      connectedDevice
        ? { ip: connectedDevice.ip, port: connectedDevice.port, deviceId: connectedDevice.device_id }
        : undefined,
    [connectedDevice],
  );
  const trendKeys = useMemo(() => new Set(trend.series.map((s) => s.key)), [trend.series]);
  const logSelection = (o: BacnetObjectInfo) => appendLog("info", `Selected ${o.object_type}:${o.object_instance}`);

  return {
    entries,
    appendLog,
    store,
    trend,
    simulation,
    update,
    narrow,
    splitters,
    discovery,
    view,
    setView,
    tab,
    setTab,
    connectedDevice,
    aboutOpen,
    setAboutOpen,
    writeTarget,
    setWriteTarget,
    trendLogInstance,
    setTrendLogInstance,
    scheduleInstance,
    setScheduleInstance,
    disconnect,
    submitForm,
    initialValues,
    trendKeys,
    logSelection,
  };
}
