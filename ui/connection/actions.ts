import type { BacnetConfig } from "../bridge/types";
import type { AppendLog } from "../widgets/log";
import type { ConnectAttempt, ConnectionStore } from "./ConnectionStore";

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

export const ConnectFailedPrefix = "Connection failed: ";

export function connectConfig({ ip, port, deviceId }: ConnectTarget): BacnetConfig {
  return { id: `${ip}:${deviceId}`, ip: String(ip), port, device_id: deviceId };
}

/**
 * The connect action's one line for an attempt that did not connect, carrying that attempt's
 * own text (never an earlier attempt's). Native connect errors already start with the prefix.
 */
export function connectFailureLine(attempt: ConnectAttempt, target: ConnectTarget): string {
  if (attempt.error === null) {
    return `Connection cancelled: ${target.ip}:${target.port} (device ${target.deviceId}) answered late and was disconnected`;
  }
  return attempt.error.startsWith(ConnectFailedPrefix) ? attempt.error : ConnectFailedPrefix + attempt.error;
}

export async function connectAction(host: ConnectionActionHost, target: ConnectTarget): Promise<boolean> {
  const { ip, port, deviceId } = target;
  host.appendLog("info", `Connecting to ${ip}:${port} (device ${deviceId})…`);
  const attempt = await host.store.connectAttempt(connectConfig(target));
  if (attempt.ok) {
    host.appendLog("info", "Connected. Use Browse Objects to explore the device.");
    host.onConnected({ ip, port, device_id: deviceId });
  } else {
    host.appendLog("error", connectFailureLine(attempt, target));
  }
  return attempt.ok;
}

export function disconnectAction(host: ConnectionActionHost): void {
  void host.store.disconnect();
  host.onDisconnected();
  host.appendLog("info", "Disconnected");
}
