import { useState } from "react";
import { fieldValue } from "../widgets/ConnectionForm";
import { SimulationTemplates, TemplateKeys, type TemplateKey } from "./templates";
import type { Simulation } from "./useSimulation";
import "./simulator.css";

export interface SimulationSectionProps {
  /** All of the simulation but the tags table's rows. */
  simulation: Omit<Simulation, "rows">;
}

function NumberField({
  label,
  value,
  disabled,
  onChange,
}: {
  label: string;
  value: number;
  disabled: boolean;
  onChange: (n: number) => void;
}) {
  // The input keeps what was typed; the simulation holds the number that text gives.
  const [text, setText] = useState(() => (Number.isNaN(value) ? "" : String(value)));
  return (
    <label className="sim-field">
      <span className="sim-field-label">{label}</span>
      <input
        type="number"
        className="mono"
        value={text}
        disabled={disabled}
        onChange={(e) => {
          setText(e.target.value);
          onChange(Number(fieldValue("number", e.target.value)));
        }}
      />
    </label>
  );
}

export function SimulationSection({ simulation: sim }: SimulationSectionProps) {
  return (
    <div className="sim-section">
      <select
        className="sim-template-select"
        aria-label="Simulation template"
        value={sim.templateKey ?? ""}
        onChange={(e) => sim.selectTemplate(e.target.value === "" ? null : (e.target.value as TemplateKey))}
      >
        <option value="">Select template…</option>
        {TemplateKeys.map((key) => (
          <option key={key} value={key}>
            {SimulationTemplates[key].name}
          </option>
        ))}
      </select>
      {sim.template && (
        <>
          <p className="sim-description">{sim.template.description}</p>
          <div className="sim-fields">
            <NumberField label="Device ID" value={sim.deviceId} disabled={sim.running} onChange={sim.setDeviceId} />
            <NumberField label="UDP Port" value={sim.port} disabled={sim.running} onChange={sim.setPort} />
          </div>
          {sim.running ? (
            <div className="sim-buttons">
              <button type="button" className="sim-btn sim-btn-panel" onClick={() => void sim.openPanel()}>
                Open Control Panel
              </button>
              <button type="button" className="sim-btn sim-btn-stop" onClick={sim.stop}>
                Stop Simulation
              </button>
            </div>
          ) : (
            <button type="button" className="sim-btn sim-btn-start" onClick={() => void sim.start()}>
              Start Simulation
            </button>
          )}
          {sim.running && sim.listeningPort !== null && (
            <p className="sim-listening">
              Listening on UDP <span className="sim-listening-port">:{sim.listeningPort}</span>
              <br />
              Discover from YABE with Who-Is.
            </p>
          )}
        </>
      )}
    </div>
  );
}
