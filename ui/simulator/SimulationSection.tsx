// Placeholder; the simulator's section replaces it.
import type { Simulation } from "./useSimulation";

export interface SimulationSectionProps {
  simulation: Simulation;
}

export function SimulationSection(_props: SimulationSectionProps) {
  return (
    <select className="sim-template-select" defaultValue="">
      <option value="">Select template…</option>
    </select>
  );
}
