// The live trend's state: the followed objects, their polling, and the COV path kept in step
// with the native side's subscriptions.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { listenWhile, useAnswerGuard } from "../bridge/answerGuard";
import { useNative } from "../bridge/native";
import type { CovNotification } from "../bridge/types";
import { seriesKey, type TrendObject } from "../browser/tree";
import {
  addPoint,
  DefaultPollMs,
  DefaultWindowSec,
  leadingNumber,
  pollPeriodMs,
  presentValueText,
  seriesColor,
  type TrendPoint,
} from "./series";

export type TrendSource = "poll" | "cov";

export interface TrendSeries {
  key: string;
  name: string;
  color: string;
  source: TrendSource;
  obj: TrendObject;
  points: TrendPoint[];
}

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

export const CovLifetimeSecs = 3600;
/** Values that arrive within this time of each other reach the series in one change, so that a
 *  busy trend redraws the page about once a frame, not once per answer. */
export const ValueBatchMs = 16;

type SeriesMap = ReadonlyMap<string, TrendSeries>;

/** A value on its way to its series, with its arrival time and the window at that moment. */
interface Arrival {
  key: string;
  value: number;
  now: number;
  windowSec: number;
  only: TrendSource;
}
const noSeries: SeriesMap = new Map();

export function useTrendStore(connected: boolean): TrendStore {
  const { commands, events } = useNative();
  const listenCov = events.covNotification;
  const [seriesMap, setSeriesMap] = useState<SeriesMap>(noSeries);
  const [pollMs, setPollMs] = useState(DefaultPollMs);
  const [windowSec, setWindowSec] = useState(DefaultWindowSec);

  // The timers and listeners read the newest state without restarting on every point.
  const seriesRef = useRef(seriesMap);
  seriesRef.current = seriesMap;
  const windowRef = useRef(windowSec);
  windowRef.current = windowSec;

  const polls = useAnswerGuard();
  const covRounds = useAnswerGuard();
  // Keys whose read is on its way, across polling restarts: a series' next read waits for its
  // last one, so a slow or silent device cannot pile up calls.
  const reading = useRef(new Set<string>());
  // The keys the native side was asked to subscribe, each with the object it was asked for.
  const subscribed = useRef(new Map<string, TrendObject>());

  // Each value keeps the time it arrived; the batch only delays when the series see it.
  const arrived = useRef<Arrival[]>([]);
  const batchTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // A value joins its series only while the series still takes values from where it came.
  const addValue = useCallback((key: string, value: number, only: TrendSource) => {
    if (!Number.isFinite(value)) return;
    arrived.current.push({ key, value, now: Date.now(), windowSec: windowRef.current, only });
    if (batchTimer.current !== null) return;
    batchTimer.current = setTimeout(() => {
      batchTimer.current = null;
      const batch = arrived.current;
      arrived.current = [];
      setSeriesMap((map) => {
        let next: Map<string, TrendSeries> | null = null;
        for (const a of batch) {
          const s = (next ?? map).get(a.key);
          if (!s || s.source !== a.only) continue;
          next ??= new Map(map);
          next.set(a.key, { ...s, points: addPoint(s.points, a.value, a.now, a.windowSec) });
        }
        return next ?? map;
      });
    }, ValueBatchMs);
  }, []);
  useEffect(
    () => () => {
      if (batchTimer.current !== null) clearTimeout(batchTimer.current);
      batchTimer.current = null;
      arrived.current = [];
    },
    [],
  );

  // Polling, while connected; a new interval or connection starts a new round.
  useEffect(() => {
    if (!connected) return;
    const stillPolling = polls.next();
    const pass = () => {
      for (const s of seriesRef.current.values()) {
        if (s.source !== "poll" || reading.current.has(s.key)) continue;
        const key = s.key;
        reading.current.add(key);
        commands
          .readObjectProperties(s.obj.type, s.obj.instance)
          .then(
            (detail) => {
              const text = presentValueText(detail);
              if (stillPolling() && text !== null) addValue(key, leadingNumber(text), "poll");
            },
            () => undefined,
          )
          .finally(() => reading.current.delete(key));
      }
    };
    pass();
    const timer = setInterval(pass, pollPeriodMs(pollMs));
    return () => {
      clearInterval(timer);
      polls.next();
    };
  }, [connected, pollMs, commands, polls, addValue]);

  // The COV listener and its notifications, while connected.
  useEffect(() => {
    if (!connected) return;
    const stillConnected = covRounds.next();
    commands.startCovListener().catch(() => undefined);
    const stop = listenWhile(
      stillConnected,
      listenCov((n: CovNotification) => {
        if (!stillConnected()) return;
        const text = n.values[0]?.raw_value;
        if (text !== undefined) addValue(seriesKey(n.monitored_object_type, n.monitored_object_instance), leadingNumber(text), "cov");
      }),
    );
    return () => {
      covRounds.next();
      stop();
    };
  }, [connected, commands, listenCov, covRounds, addValue]);

  // The native subscriptions follow the series whose source is COV.
  useEffect(() => {
    const asked = subscribed.current;
    if (!connected) {
      asked.clear();
      return;
    }
    const cov = new Map([...seriesMap].filter(([, s]) => s.source === "cov"));
    for (const [key, s] of cov) {
      if (asked.has(key)) continue;
      commands.subscribeCov(s.obj.type, s.obj.instance, CovLifetimeSecs, false).catch(() => undefined);
      asked.set(key, s.obj);
    }
    for (const [key, obj] of asked) {
      if (cov.has(key)) continue;
      commands.unsubscribeCov(obj.type, obj.instance).catch(() => undefined);
      asked.delete(key);
    }
  }, [seriesMap, connected, commands]);

  // A lost connection ends the trend; the next one starts empty.
  useEffect(() => {
    if (!connected) setSeriesMap((map) => (map.size === 0 ? map : noSeries));
  }, [connected]);

  const toggle = useCallback((obj: TrendObject, name: string) => {
    const key = seriesKey(obj.type, obj.instance);
    setSeriesMap((map) => {
      const next = new Map(map);
      if (!next.delete(key)) next.set(key, { key, name, color: seriesColor(map.size), source: "poll", obj, points: [] });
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
    () => ({ series, hasSeries: series.length > 0, pollMs, windowSec, toggle, remove, setSource, setPollMs, setWindowSec }),
    [series, pollMs, windowSec, toggle, remove, setSource],
  );
}
