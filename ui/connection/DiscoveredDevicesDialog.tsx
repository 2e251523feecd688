import type { BacnetDiscoveredDevice } from "../bridge/types";
import { DialogFrame } from "../widgets/DialogFrame";
import "./connection.css";

export interface DiscoveredDevicesDialogProps {
  devices: BacnetDiscoveredDevice[];
  scanning: boolean;
  connectingInstance: number | null;
  onConnect: (device: BacnetDiscoveredDevice) => void;
  onClose: () => void;
}

export function DiscoveredDevicesDialog({
  devices,
  scanning,
  connectingInstance,
  onConnect,
  onClose,
}: DiscoveredDevicesDialogProps) {
  return (
    <DialogFrame
      label="Discovered Devices"
      title={<>Discovered Devices {scanning && <span className="discovery-scanning">(scanning…)</span>}</>}
      className="discovery-card"
      layer={2000}
      close="button"
      onClose={onClose}
      testId="discovery-backdrop"
    >
      {devices.length === 0 ? (
        !scanning && <div className="discovery-empty">No devices found.</div>
      ) : (
        <div className="discovery-list">
          <table className="discovery-table">
            <thead>
              <tr>
                <th>Device</th>
                <th>IP</th>
                <th>Vendor</th>
                <th className="discovery-action-head" />
              </tr>
            </thead>
            <tbody>
              {devices.map((d) => {
                const connecting = connectingInstance === d.device_instance;
                return (
                  <tr key={d.device_instance}>
                    <td className="discovery-instance">{d.device_instance}</td>
                    <td className="discovery-address mono">
                      {d.ip}:{d.port}
                    </td>
                    <td className="discovery-vendor">{d.vendor_name ?? "—"}</td>
                    <td className="discovery-action">
                      <button
                        type="button"
                        className="discovery-connect"
                        disabled={connecting}
                        onClick={() => onConnect(d)}
                      >
                        {connecting ? "Connecting…" : "Connect"}
                      </button>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      )}
    </DialogFrame>
  );
}
