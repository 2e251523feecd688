import { useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";

export type SplitterKind = "left" | "table" | "trend";

export const LeftWidthRange = { min: 180, max: 400 } as const;
export const TableHeightMin = 80;
export const TrendHeightRange = { min: 120, max: 560 } as const;

export interface Sizes {
  left: number;
  table: number;
  trend: number;
}

export const InitialSizes: Sizes = { left: 260, table: 300, trend: 220 };

export interface Drag {
  kind: SplitterKind;
  startX: number;
  startY: number;
  startSize: number;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** The size a drag gives at the pointer position (x, y). */
export function dragSize(drag: Drag, x: number, y: number): number {
  switch (drag.kind) {
    case "left":
      return clamp(drag.startSize + (x - drag.startX), LeftWidthRange.min, LeftWidthRange.max);
    case "table":
      return Math.max(TableHeightMin, drag.startSize + (y - drag.startY));
    case "trend":
      // Dragging up grows the panel below the handle.
      return clamp(drag.startSize - (y - drag.startY), TrendHeightRange.min, TrendHeightRange.max);
  }
}

/** Sizes of the three splitters and the drag that is running, if any. */
export interface Splitters {
  sizes: Sizes;
  dragging: SplitterKind | null;
  /** The mouse-down handler of a splitter. */
  start: (kind: SplitterKind) => (e: ReactMouseEvent) => void;
}

export function useSplitters(): Splitters {
  const [sizes, setSizes] = useState<Sizes>(InitialSizes);
  const [dragging, setDragging] = useState<SplitterKind | null>(null);
  const drag = useRef<Drag | null>(null);
  const sizesRef = useRef(sizes);
  sizesRef.current = sizes;

  const start = useCallback(
    (kind: SplitterKind) => (e: ReactMouseEvent) => {
      e.preventDefault();
      drag.current = { kind, startX: e.clientX, startY: e.clientY, startSize: sizesRef.current[kind] };
      setDragging(kind);
    },
    [],
  );

  useEffect(() => {
    if (!dragging) return;
    const move = (e: MouseEvent) => {
      const d = drag.current;
      if (!d) return;
      const size = dragSize(d, e.clientX, e.clientY);
      setSizes((s) => (s[d.kind] === size ? s : { ...s, [d.kind]: size }));
    };
    const up = () => {
      drag.current = null;
      setDragging(null);
    };
    window.addEventListener("mousemove", move);
    window.addEventListener("mouseup", up);
    return () => {
      window.removeEventListener("mousemove", move);
      window.removeEventListener("mouseup", up);
    };
  }, [dragging]);

  return { sizes, dragging, start };
}
