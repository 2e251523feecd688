// The control column: the connection form, the Browse and Alarms buttons while connected,
// device discovery and the simulation.
import type { ReactNode } from "react";
import { DiscoverDevicesButton } from "../connection/DiscoverDevices";
import { ConnectionForm, type ConnectionField, type ConnectionFormProps } from "../widgets/ConnectionForm";
import { preloadConnectedViews } from "./lazyViews";
import type { MainView } from "./mainWindowState";

export const ConnectionFields: ConnectionField[] = [
  { name: "ip", label: "IP Address", type: "text", default: "192.168.1.10" },
  { name: "port", label: "Port", type: "number", default: 47808 },
  { name: "deviceId", label: "Device ID", type: "number", default: 100 },
];

interface ViewButtonsProps {
  view: MainView;
  onViewChange: (view: MainView) => void;
}

export type ControlSectionsProps = Omit<ConnectionFormProps, "fields"> &
  ViewButtonsProps & {
    onDiscover: () => void;
    /** The simulation section, which MainWindow makes. */
    simulation: ReactNode;
  };

function ViewButtons({ view, onViewChange }: ViewButtonsProps) {
  return (
    <div className="view-buttons">
      {(["browse", "alarms"] as const).map((v) => (
        <button
          key={v}
          type="button"
          className={view === v ? "btn-column active" : "btn-column"}
          aria-pressed={view === v}
          onClick={() => onViewChange(v)}
        >
          {v === "browse" ? "Browse" : "Alarms"}
        </button>
      ))}
    </div>
  );
}

export function ControlSections({ view, onViewChange, onDiscover, simulation, ...form }: ControlSectionsProps) {
  return (
    <>
      {/* A pointer over the form or a field in focus foretells a connection: its views are fetched. */}
      <section className="control-section" onPointerEnter={preloadConnectedViews} onFocus={preloadConnectedViews}>
        <h3 className="section-heading">Connection</h3>
        <ConnectionForm fields={ConnectionFields} {...form} />
      </section>
      {form.connected && <ViewButtons view={view} onViewChange={onViewChange} />}
      <DiscoverDevicesButton
        onDiscover={() => {
          preloadConnectedViews();
          onDiscover();
        }}
      />
      <section className="control-section">
        <h3 className="section-heading">Simulation</h3>
        {simulation}
      </section>
    </>
  );
}
