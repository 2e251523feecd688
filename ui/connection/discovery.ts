import { useCallback, useRef, useState } from "react";
import { useNative } from "../bridge/native";
import type { BacnetDiscoveredDevice } from "../bridge/types";
import type { AppendLog } from "../widgets/log";
import type { ConnectTarget } from "./actions";

export const DiscoverTimeoutSecs = 5;

export interface Discovery {
  devices: BacnetDiscoveredDevice[];
  scanning: boolean;
  open: boolean;
  /** The instance whose Connect button in the dialog is running, or null. */
  connectingInstance: number | null;
  discover(): Promise<void>;
  connectDevice(device: BacnetDiscoveredDevice): Promise<void>;
  close(): void;
}

export function useDiscovery(appendLog: AppendLog, connect: (target: ConnectTarget) => Promise<boolean>): Discovery {
  const { commands } = useNative();
  const [devices, setDevices] = useState<BacnetDiscoveredDevice[]>([]);
  const [scanning, setScanning] = useState(false);
  const [open, setOpen] = useState(false);
  const [connectingInstance, setConnectingInstance] = useState<number | null>(null);
  // The connect action closes over the store of the current render.
  const connectRef = useRef(connect);
  connectRef.current = connect;

  // Closing the dialog does not stop a discovery: its answer and line still arrive.
  const discover = useCallback(async () => {
    appendLog("info", "Broadcasting Who-Is…");
    setScanning(true);
    setDevices([]);
    setOpen(true);
    try {
      const found = await commands.discover(DiscoverTimeoutSecs);
      setDevices(found);
      appendLog("info", `Discovered ${found.length} device(s)`);
    } catch (e) {
      appendLog("error", `Discovery failed: ${String(e)}`);
    } finally {
      setScanning(false);
    }
  }, [appendLog, commands]);

  const connectDevice = useCallback(async (device: BacnetDiscoveredDevice) => {
    const instance = device.device_instance;
    setConnectingInstance(instance);
    const ok = await connectRef.current({ ip: device.ip, port: device.port, deviceId: instance });
    // Another row may have started meanwhile; its button stays marked.
    setConnectingInstance((current) => (current === instance ? null : current));
    if (ok) setOpen(false);
  }, []);

  const close = useCallback(() => setOpen(false), []);

  return { devices, scanning, open, connectingInstance, discover, connectDevice, close };
}
