// Placeholder of the main window's simulation state; the simulator replaces it.
// It already follows "sim-tick" for the page's whole life, as the main window must.
import { useEffect, useState } from "react";
import { listen } from "../bridge";
import type { TagRow } from "../connection/tags";
import type { AppendLog } from "../widgets/log";

interface SimTick {
  port: number;
  points: { key: string; display: string }[];
}

export interface Simulation {
  /** Rows for the tags table while a simulation runs, else null. */
  rows: TagRow[] | null;
  displayTexts: Record<string, string>;
  listeningPort: number | null;
  appendLog: AppendLog;
}

export function useSimulation(appendLog: AppendLog): Simulation {
  const [displayTexts, setDisplayTexts] = useState<Record<string, string>>({});
  const [listeningPort, setListeningPort] = useState<number | null>(null);

  useEffect(() => {
    let stop: (() => void) | null = null;
    let gone = false;
    listen<SimTick>("sim-tick", (tick) => {
      setDisplayTexts(Object.fromEntries(tick.points.map((p) => [p.key, p.display])));
      setListeningPort(tick.port);
    }).then(
      (unlisten) => (gone ? unlisten() : (stop = unlisten)),
      () => undefined,
    );
    return () => {
      gone = true;
      stop?.();
    };
  }, []);

  return { rows: null, displayTexts, listeningPort, appendLog };
}
