import { useState } from "react";
import { fieldValue } from "../widgets/ConnectionForm";
import { loadTemplates } from "./templateChunk";
import { TemplateKeys, TemplateNames, type TemplateKey } from "./templateNames";
import type { Simulation } from "./useSimulation";
import "./simulator.css";

export type SimulationSectionProps = Pick<
  Simulation,
  | "templateKey"
  | "template"
  | "running"
  | "deviceId"
  | "port"
  | "listeningPort"
  | "selectTemplate"
  | "setDeviceId"
  | "setPort"
  | "start"
  | "openPanel"
  | "stop"
>;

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

export function SimulationSection({
  templateKey,
  template,
  running,
  deviceId,
  port,
  listeningPort,
  selectTemplate,
  setDeviceId,
  setPort,
  start,
  openPanel,
  stop,
}: SimulationSectionProps) {
  // Opening the list foretells a choice: the templates' points are fetched by then.
  const fetchTemplates = () => void loadTemplates().catch(() => undefined);
  return (
    <div className="sim-section">
      <select
        className="sim-template-select"
        aria-label="Simulation template"
        value={templateKey ?? ""}
        onPointerEnter={fetchTemplates}
        onFocus={fetchTemplates}
        onChange={(e) => selectTemplate(e.target.value === "" ? null : (e.target.value as TemplateKey))}
      >
        <option value="">Select template…</option>
        {TemplateKeys.map((key) => (
          <option key={key} value={key}>
            {TemplateNames[key]}
          </option>
        ))}
      </select>
      {template && (
        <>
          <p className="sim-description">{template.description}</p>
          <div className="sim-fields">
            <NumberField label="Device ID" value={deviceId} disabled={running} onChange={setDeviceId} />
            <NumberField label="UDP Port" value={port} disabled={running} onChange={setPort} />
          </div>
          {running ? (
            <div className="sim-buttons">
              <button type="button" className="sim-btn sim-btn-panel" onClick={() => void openPanel()}>
                Open Control Panel
              </button>
              <button type="button" className="sim-btn sim-btn-stop" onClick={stop}>
                Stop Simulation
              </button>
            </div>
          ) : (
            <button type="button" className="sim-btn sim-btn-start" onClick={() => void start()}>
              Start Simulation
            </button>
          )}
          {running && listeningPort !== null && (
            <p className="sim-listening">
              Listening on UDP <span className="sim-listening-port">:{listeningPort}</span>
              <br />
              Discover from YABE with Who-Is.
            </p>
          )}
        </>
      )}
    </div>
  );
}
