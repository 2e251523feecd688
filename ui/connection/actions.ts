import type { AppendLog } from "../widgets/log";
import type { ConnectionStore } from "./ConnectionStore";

export interface ConnectedDevice {
  ip: string;
  port: number;
  device_id: number;
}

export interface ConnectTarget {
  ip: string;
  port: number;
  deviceId: number;
}

export interface ConnectionActionHost {
  store: ConnectionStore;
  appendLog: AppendLog;
  onConnected: (device: ConnectedDevice) => void;
  onDisconnected: () => void;
}

export async function connectAction(host: ConnectionActionHost, target: ConnectTarget): Promise<boolean> {
  const { ip, port, deviceId } = target;
  host.appendLog("info", `Connecting to ${ip}:${port} (device ${deviceId})…`);
  const ok = await host.store.connect({ id: `${ip}:${deviceId}`, ip: String(ip), port, device_id: deviceId });
  if (ok) {
    host.appendLog("info", "Connected. Use Browse Objects to explore the device.");
    host.onConnected({ ip, port, device_id: deviceId });
  } else {
    // The attempt's own error text reaches the log through the store's error.
    host.appendLog("error", "Connection failed (no BACnet response within 3s).");
  }
  return ok;
}

export function disconnectAction(host: ConnectionActionHost): void {
  void host.store.disconnect();
  host.onDisconnected();
  host.appendLog("info", "Disconnected");
}
