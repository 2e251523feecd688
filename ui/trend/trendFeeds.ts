// Where the live trend's values come from: polling, and the COV listener with the native
// subscriptions kept in step with the series that follow COV.
import { useCallback, useEffect, useRef, type Dispatch, type RefObject, type SetStateAction } from "react";
import { listenWhile, useAnswerGuard } from "../bridge/answerGuard";
import { useNative } from "../bridge/native";
import type { CovNotification } from "../bridge/types";
import { seriesKey, type TrendObject } from "../browser/tree";
import { addPoint, leadingNumber, pollPeriodMs, presentValueText } from "./series";
import type { SeriesMap, TrendSeries, TrendSource } from "./types";
export type AddValue = (key: string, value: number, only: TrendSource) => void;

export const CovLifetimeSecs = 3600;
/** Values that arrive within this time of each other reach the series in one change, so that a
 *  busy trend redraws the page about once a frame, not once per answer. */
export const ValueBatchMs = 16;

/** A value on its way to its series, with its arrival time and the window at that moment. */
interface Arrival {
  key: string;
  value: number;
  now: number;
  windowSec: number;
  only: TrendSource;
}

/** Each value keeps the time it arrived; the batch only delays when the series see it. */
export function useValueBatch(
  setSeriesMap: Dispatch<SetStateAction<SeriesMap>>,
  windowRef: RefObject<number>,
): AddValue {
  const arrived = useRef<Arrival[]>([]);
  const batchTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // A value joins its series only while the series still takes values from where it came.
  const addValue = useCallback<AddValue>((key, value, only) => {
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
  return addValue;
}

/** Polling, while connected; a new interval or connection starts a new round. */
export function usePolling(connected: boolean, pollMs: number, seriesRef: RefObject<SeriesMap>, addValue: AddValue) {
  const { commands } = useNative();
  const polls = useAnswerGuard();
  // Keys whose read is on its way, across polling restarts: a series' next read waits for its
  // last one, so a slow or silent device cannot pile up calls.
  const reading = useRef(new Set<string>());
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
  }, [connected, pollMs, commands, polls, addValue, seriesRef]);
}

/** The COV listener and its notifications, while connected. */
export function useCovFeed(connected: boolean, addValue: AddValue) {
  const { commands, events } = useNative();
  const covRounds = useAnswerGuard();
  useEffect(() => {
    if (!connected) return;
    const stillConnected = covRounds.next();
    commands.startCovListener().catch(() => undefined);
    const stop = listenWhile(
      stillConnected,
      events.covNotification((n: CovNotification) => {
        if (!stillConnected()) return;
        const text = n.values[0]?.raw_value;
        if (text !== undefined)
          addValue(seriesKey(n.monitored_object_type, n.monitored_object_instance), leadingNumber(text), "cov");
      }),
    );
    return () => {
      covRounds.next();
      stop();
    };
  }, [connected, commands, events, covRounds, addValue]);
}

/** The native subscriptions follow the series whose source is COV. */
export function useCovSubscriptions(seriesMap: SeriesMap, connected: boolean) {
  const { commands } = useNative();
  // The keys the native side was asked to subscribe, each with the object it was asked for.
  const subscribed = useRef(new Map<string, TrendObject>());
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
}
