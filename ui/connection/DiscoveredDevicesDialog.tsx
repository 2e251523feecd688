import type { BacnetDiscoveredDevice } from "../bridge/types";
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
    <div className="modal-backdrop discovery-backdrop" data-testid="discovery-backdrop" onClick={onClose}>
      <div
        className="discovery-panel"
        role="dialog"
        aria-modal="true"
        aria-label="Discovered Devices"
        onClick={(e) => e.stopPropagation()}
      >
        <h2 className="discovery-title">
          Discovered Devices {scanning && <span className="discovery-scanning">(scanning…)</span>}
        </h2>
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
        <button type="button" className="discovery-close" onClick={onClose}>
          Close
        </button>
      </div>
    </div>
  );
}
