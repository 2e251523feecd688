import { useState, type ReactNode } from "react";
import type { SimSnapPoint } from "../bridge/types";
import { isActive, panelGroups, sliderRange, type History } from "./panel";
import { Sparkline } from "./Sparkline";
import { useDevicePanel } from "./useDevicePanel";
import "./simulator.css";

function Group({ heading, children }: { heading: string; children: ReactNode }) {
  return (
    <section className="device-panel-group" aria-label={heading}>
      <h2 className="device-panel-group-heading">{heading}</h2>
      {children}
    </section>
  );
}

function SensorCard({ point, history }: { point: SimSnapPoint; history: History }) {
  const bool = point.kind === "bool";
  const active = isActive(point.value);
  const data = history[point.key] ?? [];
  const valueClass =
    point.kind === "analog" && point.object_type === "analogInput" ? "device-panel-value input" : "device-panel-value";
  return (
    <div className="device-panel-card" data-key={point.key}>
      <div className="device-panel-label">{point.label}</div>
      <div className={valueClass}>{bool ? (active ? "Active" : "Inactive") : point.display}</div>
      {bool ? (
        <div className={active ? "device-panel-state active" : "device-panel-state"}>
          {active ? "ACTIVE" : "INACTIVE"}
        </div>
      ) : (
        data.length >= 2 && (
          <div className="device-panel-sparkline">
            <Sparkline data={data} color="var(--accent)" />
          </div>
        )
      )}
    </div>
  );
}

function SetpointCard({
  point,
  flashed,
  onChange,
}: {
  point: SimSnapPoint;
  flashed: boolean;
  onChange: (value: number) => void;
}) {
  const { min, max, step } = sliderRange(point);
  // While dragging, the slider stays where it was moved to until the device's next snapshot.
  const [dragged, setDragged] = useState<{ value: number; of: SimSnapPoint } | null>(null);
  const value = dragged?.of === point ? dragged.value : (point.value ?? min);
  return (
    <div className={flashed ? "device-panel-card flash" : "device-panel-card"} data-key={point.key}>
      <div className="device-panel-setpoint-head">
        <span className="device-panel-setpoint-label">{point.label}</span>
        <span className="device-panel-setpoint-display">{point.display}</span>
      </div>
      <input
        type="range"
        className="device-panel-slider"
        aria-label={point.label}
        min={min}
        max={max}
        step={step}
        value={value}
        onChange={(e) => {
          const n = Number(e.target.value);
          setDragged({ value: n, of: point });
          onChange(n);
        }}
      />
    </div>
  );
}

function OutputSwitch({
  point,
  flashed,
  onToggle,
}: {
  point: SimSnapPoint;
  flashed: boolean;
  onToggle: (active: boolean) => void;
}) {
  const active = isActive(point.value);
  const cls = ["device-panel-card", "device-panel-switch", active ? "active" : "", flashed ? "flash" : ""]
    .filter(Boolean)
    .join(" ");
  return (
    <button type="button" className={cls} data-key={point.key} aria-pressed={active} onClick={() => onToggle(!active)}>
      <span className="device-panel-switch-label">{point.label}</span>
      <span className={active ? "device-panel-pill on" : "device-panel-pill"}>{active ? "ON" : "OFF"}</span>
    </button>
  );
}

/** The control-panel window's page (#/sim). */
export function DevicePanelPage() {
  const { snapshot, history, flashed, setValue, setBool, stop } = useDevicePanel();
  const groups = panelGroups(snapshot?.points ?? []);
  return (
    <div className="device-panel">
      <header className="device-panel-header">
        <span className={snapshot?.running ? "device-panel-dot running" : "device-panel-dot"} />
        <div className="device-panel-titles">
          <h1 className="device-panel-title">Sim Device {snapshot ? snapshot.device_id : "…"}</h1>
          <div className="device-panel-subtitle">BACnet/IP · listening :{snapshot ? snapshot.port : "…"}</div>
        </div>
        <button type="button" className="device-panel-stop" onClick={() => void stop()}>
          Stop
        </button>
      </header>
      <main className="device-panel-body">
        {!snapshot ? (
          <div className="device-panel-waiting">Waiting for simulator…</div>
        ) : (
          <>
            {groups.sensors.length > 0 && (
              <Group heading="Sensors">
                <div className="device-panel-sensors">
                  {groups.sensors.map((p, i) => (
                    <SensorCard key={`${p.key}#${i}`} point={p} history={history} />
                  ))}
                </div>
              </Group>
            )}
            {groups.setpoints.length > 0 && (
              <Group heading="Setpoints & Commands">
                {groups.setpoints.map((p, i) => (
                  <SetpointCard
                    key={`${p.key}#${i}`}
                    point={p}
                    flashed={flashed === p.key}
                    onChange={(v) => setValue(p.key, v)}
                  />
                ))}
              </Group>
            )}
            {groups.outputs.length > 0 && (
              <Group heading="Digital Outputs">
                {groups.outputs.map((p, i) => (
                  <OutputSwitch
                    key={`${p.key}#${i}`}
                    point={p}
                    flashed={flashed === p.key}
                    onToggle={(a) => setBool(p.key, a)}
                  />
                ))}
              </Group>
            )}
          </>
        )}
      </main>
      <footer className="device-panel-footer">
        <span>Connect from YABE → {snapshot ? `: ${snapshot.port}` : ""}</span>
        <span>{snapshot ? snapshot.points.length : 0} points</span>
      </footer>
    </div>
  );
}
