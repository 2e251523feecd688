// What the device control panel draws, apart from the drawing itself.
import type { SimSnapPoint, SimSnapshot } from "../bridge/types";

/** Values kept per point for its sparkline. */
export const HistoryLimit = 60;
/** How long a card stays outlined after its point was written. */
export const FlashMs = 700;

export type History = Readonly<Record<string, readonly number[]>>;

export interface PanelGroups {
  sensors: SimSnapPoint[];
  setpoints: SimSnapPoint[];
  outputs: SimSnapPoint[];
}

/** Sensors are read-only; writable points are set by slider (analog) or switch (bool). Snapshot order is kept. */
export function panelGroups(points: readonly SimSnapPoint[]): PanelGroups {
  const groups: PanelGroups = { sensors: [], setpoints: [], outputs: [] };
  for (const p of points) {
    if (!p.writable) groups.sensors.push(p);
    else if (p.kind === "analog") groups.setpoints.push(p);
    else if (p.kind === "bool") groups.outputs.push(p);
  }
  return groups;
}

/** A binary value counts as active from 0.5 up; a value that is not finite (null) as inactive. */
export function isActive(value: number | null): boolean {
  return value !== null && value >= 0.5;
}

export interface SliderRange {
  min: number;
  max: number;
  step: number;
}

/** 0 to 100 where the point has no bounds; one step per last shown digit. */
export function sliderRange(p: Pick<SimSnapPoint, "min" | "max" | "decimals">): SliderRange {
  return { min: p.min ?? 0, max: p.max ?? 100, step: p.decimals === 0 ? 1 : 10 ** -p.decimals };
}

/** Each point's history with the snapshot's value added; a value that is not finite adds nothing. */
export function appendHistory(history: History, snapshot: SimSnapshot): History {
  const next: Record<string, readonly number[]> = { ...history };
  for (const p of snapshot.points) {
    if (p.value === null) continue;
    next[p.key] = [...(next[p.key] ?? []).slice(-(HistoryLimit - 1)), p.value];
  }
  return next;
}

export const SparklineBox = { width: 200, height: 32 } as const;

/** The polyline's points over a 200 × 32 box, lowest value 2 above the bottom; null below 2 values. */
export function sparklinePoints(data: readonly number[]): string | null {
  if (data.length < 2) return null;
  const lo = Math.min(...data);
  const range = Math.max(...data) - lo || 1;
  const { width, height } = SparklineBox;
  return data.map((v, i) => `${(i / (data.length - 1)) * width},${height - ((v - lo) / range) * 28 - 2}`).join(" ");
}

/**
 * The outlined card: each write outlines its point, and each write's timer clears the outline
 * only if it is still on that point (a later write to another point keeps its own time).
 */
export class Flasher {
  #key: string | null = null;
  readonly #timers = new Set<ReturnType<typeof setTimeout>>();

  constructor(
    private readonly onChange: (key: string | null) => void,
    private readonly ms: number = FlashMs,
  ) {}

  flash(key: string): void {
    this.#key = key;
    this.onChange(key);
    const timer = setTimeout(() => {
      this.#timers.delete(timer);
      if (this.#key !== key) return;
      this.#key = null;
      this.onChange(null);
    }, this.ms);
    this.#timers.add(timer);
  }

  dispose(): void {
    for (const t of this.#timers) clearTimeout(t);
    this.#timers.clear();
  }
}
