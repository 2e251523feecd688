// The live trend's state: the followed objects, their polling, and the COV path kept in step
// with the native side's subscriptions.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { seriesKey, type TrendObject } from "../browser/tree";
import { DefaultPollMs, DefaultWindowSec, seriesColor } from "./series";
import { useCovFeed, useCovSubscriptions, usePolling, useValueBatch } from "./trendFeeds";
import type { SeriesMap, TrendSeries, TrendSource } from "./types";

export { CovLifetimeSecs, ValueBatchMs } from "./trendFeeds";

export interface TrendStore {
  series: TrendSeries[];
  hasSeries: boolean;
  pollMs: number;
  windowSec: number;
  toggle(obj: TrendObject, name: string): void;
  remove(key: string): void;
  setSource(key: string, source: TrendSource): void;
  setPollMs(ms: number): void;
  setWindowSec(seconds: number): void;
}

const noSeries: SeriesMap = new Map();

export function useTrendStore(connected: boolean): TrendStore {
  const [seriesMap, setSeriesMap] = useState<SeriesMap>(noSeries);
  const [pollMs, setPollMs] = useState(DefaultPollMs);
  const [windowSec, setWindowSec] = useState(DefaultWindowSec);

  // The timers and listeners read the newest state without restarting on every point.
  const seriesRef = useRef(seriesMap);
  seriesRef.current = seriesMap;
  const windowRef = useRef(windowSec);
  windowRef.current = windowSec;

  const addValue = useValueBatch(setSeriesMap, windowRef);
  usePolling(connected, pollMs, seriesRef, addValue);
  useCovFeed(connected, addValue);
  useCovSubscriptions(seriesMap, connected);

  // A lost connection ends the trend; the next one starts empty.
  useEffect(() => {
    if (!connected) setSeriesMap((map) => (map.size === 0 ? map : noSeries));
  }, [connected]);

  const toggle = useCallback((obj: TrendObject, name: string) => {
    const key = seriesKey(obj.type, obj.instance);
    setSeriesMap((map) => {
      const next = new Map(map);
      if (!next.delete(key))
        next.set(key, { key, name, color: seriesColor(map.size), source: "poll", obj, points: [] });
      return next;
    });
  }, []);

  const remove = useCallback((key: string) => {
    setSeriesMap((map) => {
      if (!map.has(key)) return map;
      const next = new Map(map);
      next.delete(key);
      return next;
    });
  }, []);

  const setSource = useCallback((key: string, source: TrendSource) => {
    setSeriesMap((map) => {
      const s = map.get(key);
      if (!s || s.source === source) return map;
      return new Map(map).set(key, { ...s, source, points: [] });
    });
  }, []);

  const series = useMemo(() => [...seriesMap.values()], [seriesMap]);
  return useMemo(
    () => ({
      series,
      hasSeries: series.length > 0,
      pollMs,
      windowSec,
      toggle,
      remove,
      setSource,
      setPollMs,
      setWindowSec,
    }),
    [series, pollMs, windowSec, toggle, remove, setSource],
  );
}
