import { useCallback, useEffect, useMemo, useState } from "react";
import { listenWhile, useAnswerGuard } from "../bridge/answerGuard";
import { useNative } from "../bridge/native";
import type { SimSnapshot } from "../bridge/types";
import { Dash } from "../browser/values";
import type { TagRow } from "../connection/tags";
import type { AppendLog } from "../widgets/log";
import { loadedTemplates, loadTemplates } from "./templateChunk";
import type { TemplateKey } from "./templateNames";
import type { SimulationTemplate } from "./templates";

export const DefaultSimDeviceId = 100;
export const DefaultSimPort = 47808;
/** The largest instance an I-Am can carry; the device refuses a larger one. */
export const MaxDeviceInstance = 4194303;
export const MaxUdpPort = 65535;

export const SimStartFailedPrefix = "Simulation start failed: ";
export const OpenPanelFailedPrefix = "Failed to open control panel: ";

function wholeNumberIn(n: number, max: number): boolean {
  return Number.isInteger(n) && n >= 0 && n <= max;
}

/** Why sim_start would refuse these fields, or null: the page says so itself instead of sending them. */
export function startRefusal(deviceId: number, port: number): string | null {
  if (!wholeNumberIn(deviceId, MaxDeviceInstance))
    return `Device ID must be a whole number from 0 to ${MaxDeviceInstance}, not ${deviceId}`;
  if (!wholeNumberIn(port, MaxUdpPort)) return `UDP Port must be a whole number from 0 to ${MaxUdpPort}, not ${port}`;
  return null;
}

/** The tags table's rows for a running template: its points in order, with the last tick's texts. */
export function simulationRows(template: SimulationTemplate, displayTexts: Readonly<Record<string, string>>): TagRow[] {
  return template.points.map((p) => ({
    name: p.label,
    objectType: p.object_type,
    instance: p.object_instance,
    property: p.property,
    value: displayTexts[p.key] ?? Dash,
  }));
}

export function displayTextsOf(snapshot: SimSnapshot): Record<string, string> {
  return Object.fromEntries(snapshot.points.map((p) => [p.key, p.display]));
}

export interface Simulation {
  templateKey: TemplateKey | null;
  template: SimulationTemplate | null;
  /** The page's belief; a stop made in the control panel does not reach it. */
  running: boolean;
  deviceId: number;
  port: number;
  /** The port the device listens on, from the start answer and every "sim-tick". */
  listeningPort: number | null;
  /** Rows for the tags table while a simulation runs, else null. */
  rows: TagRow[] | null;
  selectTemplate(key: TemplateKey | null): void;
  setDeviceId(n: number): void;
  setPort(n: number): void;
  start(): Promise<void>;
  openPanel(): Promise<void>;
  stop(): void;
}

export function useSimulation(appendLog: AppendLog): Simulation {
  const { commands, events } = useNative();
  const ticks = useAnswerGuard();
  // A start answered after the template changed leaves the section as the user set it.
  const starts = useAnswerGuard();
  const [templateKey, setTemplateKey] = useState<TemplateKey | null>(null);
  const [running, setRunning] = useState(false);
  const [displayTexts, setDisplayTexts] = useState<Record<string, string>>({});
  const [deviceId, setDeviceId] = useState(DefaultSimDeviceId);
  const [port, setPort] = useState(DefaultSimPort);
  const [listeningPort, setListeningPort] = useState<number | null>(null);
  // The templates' points, once they have come (templateChunk.ts).
  const [templates, setTemplates] = useState(() => loadedTemplates());
  const template = templateKey && templates ? templates.SimulationTemplates[templateKey] : null;

  // Followed for the page's whole life, whatever the running state.
  useEffect(
    () =>
      listenWhile(
        ticks.next(),
        events.simTick((tick) => {
          setDisplayTexts(displayTextsOf(tick));
          setListeningPort(tick.port);
        }),
      ),
    [ticks, events],
  );

  // The device is left running: the next start or the panel's Stop ends it.
  const selectTemplate = useCallback(
    (key: TemplateKey | null) => {
      starts.next();
      // Fetched ahead as the list opened, the points show with the choice itself.
      const ready = loadedTemplates();
      if (ready) setTemplates(ready);
      else if (key !== null) loadTemplates().then(setTemplates, () => undefined);
      setTemplateKey(key);
      setRunning(false);
      setDisplayTexts({});
    },
    [starts],
  );

  const openPanel = useCallback(async () => {
    try {
      await commands.openDevicePanel();
    } catch (e) {
      appendLog("error", OpenPanelFailedPrefix + String(e));
    }
  }, [appendLog, commands]);

  const start = useCallback(async () => {
    if (!template || !templates) return;
    const refusal = startRefusal(deviceId, port);
    if (refusal) {
      appendLog("error", SimStartFailedPrefix + refusal);
      return;
    }
    const stillCurrent = starts.current();
    try {
      const started = await commands.simStart(templates.templateToPoints(template), deviceId, port);
      appendLog("info", `Simulation started: ${template.name} (device ${started.device_id}, UDP ${started.port})`);
      if (!stillCurrent()) return;
      setListeningPort(started.port);
      setRunning(true);
    } catch (e) {
      appendLog("error", SimStartFailedPrefix + String(e));
      return;
    }
    await openPanel();
  }, [appendLog, commands, deviceId, openPanel, port, starts, template, templates]);

  const stop = useCallback(() => {
    commands.simStop().catch(() => undefined);
    setRunning(false);
    setDisplayTexts({});
    appendLog("info", "Simulation stopped");
  }, [appendLog, commands]);

  const rows = useMemo(
    () => (running && template ? simulationRows(template, displayTexts) : null),
    [running, template, displayTexts],
  );

  return {
    templateKey,
    template,
    running,
    deviceId,
    port,
    listeningPort,
    rows,
    selectTemplate,
    setDeviceId,
    setPort,
    start,
    openPanel,
    stop,
  };
}
