// The control column: the connection form, the Browse and Alarms buttons while connected,
// device discovery and the simulation.
import { DiscoverDevicesButton } from "../connection/DiscoverDevices";
import { SimulationSection } from "../simulator/SimulationSection";
import { ConnectionForm, type ConnectionField } from "../widgets/ConnectionForm";
import type { MainWindowState } from "./useMainWindow";

export const ConnectionFields: ConnectionField[] = [
  { name: "ip", label: "IP Address", type: "text", default: "192.168.1.10" },
  { name: "port", label: "Port", type: "number", default: 47808 },
  { name: "deviceId", label: "Device ID", type: "number", default: 100 },
];

function ViewButtons({ main }: { main: MainWindowState }) {
  const { view, setView } = main;
  return (
    <div className="view-buttons">
      {(["browse", "alarms"] as const).map((v) => (
        <button
          key={v}
          type="button"
          className={view === v ? "btn-column active" : "btn-column"}
          aria-pressed={view === v}
          onClick={() => setView(v)}
        >
          {v === "browse" ? "Browse" : "Alarms"}
        </button>
      ))}
    </div>
  );
}

export function ControlSections({ main }: { main: MainWindowState }) {
  const { store, submitForm, disconnect, initialValues, discovery, simulation } = main;
  return (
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
      {store.connected && <ViewButtons main={main} />}
      <DiscoverDevicesButton onDiscover={() => void discovery.discover()} />
      <section className="control-section">
        <h3 className="section-heading">Simulation</h3>
        <SimulationSection simulation={simulation} />
      </section>
    </>
  );
}
