// Placeholder of the main window's simulation state; the simulator replaces it.
// It already follows "sim-tick" for the page's whole life, as the main window must.
import { useEffect, useState } from "react";
import { listenWhile, useAnswerGuard } from "../bridge/answerGuard";
import { onSimTick } from "../bridge/commands";
import type { TagRow } from "../connection/tags";
import type { AppendLog } from "../widgets/log";

export interface Simulation {
  /** Rows for the tags table while a simulation runs, else null. */
  rows: TagRow[] | null;
  displayTexts: Record<string, string>;
  listeningPort: number | null;
  appendLog: AppendLog;
}

export function useSimulation(appendLog: AppendLog): Simulation {
  const answers = useAnswerGuard();
  const [displayTexts, setDisplayTexts] = useState<Record<string, string>>({});
  const [listeningPort, setListeningPort] = useState<number | null>(null);

  useEffect(
    () =>
      listenWhile(
        answers.next(),
        onSimTick((tick) => {
          setDisplayTexts(Object.fromEntries(tick.points.map((p) => [p.key, p.display])));
          setListeningPort(tick.port);
        }),
      ),
    [answers],
  );

  return { rows: null, displayTexts, listeningPort, appendLog };
}
