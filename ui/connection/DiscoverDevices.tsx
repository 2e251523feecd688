// Placeholder: the discovery action and DiscoveredDevicesDialog are built on this.
import type { AppendLog } from "../widgets/log";
import type { ConnectTarget } from "./actions";

export interface DiscoverDevicesProps {
  appendLog: AppendLog;
  connect: (target: ConnectTarget) => Promise<boolean>;
}

export function DiscoverDevices(_props: DiscoverDevicesProps) {
  return (
    <button type="button" className="btn-column">
      Discover Devices
    </button>
  );
}
