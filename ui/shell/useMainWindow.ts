// The main window's state: the log, the connection, the trend, the simulation, which view and
// tab are shown, and which dialog is open.
import { useCallback, useMemo, useReducer, useState } from "react";
import type { BacnetObjectInfo } from "../bridge/types";
import { connectAction, disconnectAction, type ConnectionActionHost, type ConnectTarget } from "../connection/actions";
import { useConnectionStore } from "../connection/ConnectionStore";
import { useDiscovery } from "../connection/discovery";
import { writeFromTagsTable } from "../connection/tags";
import { useSimulation } from "../simulator/useSimulation";
import { useTrendStore } from "../trend/TrendStore";
import type { FormValues } from "../widgets/ConnectionForm";
import { appendLogEntry, type AppendLog, type LogEntry } from "../widgets/log";
import type { WriteDataType } from "../widgets/WriteValueDialog";
import { preloadConnectedViews } from "./lazyViews";
import { initialMainWindow, mainWindowReducer, type MainDialog, type MainView, type Tab } from "./mainWindowState";
import { useSplitters } from "./splitters";
import { useNarrow } from "./useNarrow";
import { useUpdate } from "./useUpdate";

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
  const [state, dispatch] = useReducer(mainWindowReducer, initialMainWindow);

  const host: ConnectionActionHost = {
    store,
    appendLog,
    onConnected: (device) => dispatch({ type: "connected", device }),
    onDisconnected: () => dispatch({ type: "disconnected" }),
  };
  const connect = (target: ConnectTarget) => {
    preloadConnectedViews();
    return connectAction(host, target);
  };
  const disconnect = () => disconnectAction(host);
  const discovery = useDiscovery(appendLog, connect);
  const submitForm = (v: FormValues) =>
    void connect({ ip: String(v.ip), port: Number(v.port), deviceId: Number(v.deviceId) });
  // The dialog closes when the write has ended, or at once when nothing was sent.
  const writeTag = (target: string, valueText: string, dataType: WriteDataType) =>
    void writeFromTagsTable(store, appendLog, target, valueText, dataType).finally(() =>
      dispatch({ type: "closed", dialog: "write" }),
    );

  const { connectedDevice } = state;
  const initialValues = useMemo<FormValues | undefined>(
    () =>
      connectedDevice
        ? { ip: connectedDevice.ip, port: connectedDevice.port, deviceId: connectedDevice.device_id }
        : undefined,
    [connectedDevice],
  );
  const trendKeys = useMemo(() => new Set(trend.series.map((s) => s.key)), [trend.series]);
  const logSelection = (o: BacnetObjectInfo) => appendLog("info", `Selected ${o.object_type}:${o.object_instance}`);
  const logExport = (fileName: string) => appendLog("info", `Log exported to ${fileName}`);

  return {
    state,
    entries,
    store,
    trend,
    simulation,
    update,
    narrow,
    splitters,
    discovery,
    disconnect,
    submitForm,
    writeTag,
    initialValues,
    trendKeys,
    logSelection,
    logExport,
    showView: (view: MainView) => dispatch({ type: "viewChosen", view }),
    showTab: (tab: Tab) => dispatch({ type: "tabChosen", tab }),
    openAbout: () => dispatch({ type: "aboutOpened" }),
    openWrite: (target: string) => dispatch({ type: "writeOpened", target }),
    openTrendLog: (instance: number) => dispatch({ type: "trendLogOpened", instance }),
    openSchedule: (instance: number) => dispatch({ type: "scheduleOpened", instance }),
    close: (dialog: MainDialog) => dispatch({ type: "closed", dialog }),
  };
}
