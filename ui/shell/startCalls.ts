// What a page asks the native side at start, begun as soon as the page's script runs instead of
// after its first render: the main window's update check and both pages' subscriptions. The
// views make the same calls as ever when they mount; the first of each takes the answer of the
// call begun early, and the events that came before it reach its handler, in order.
import type { Update } from "../bridge";
import type { Events } from "../bridge/commands";
import type { Native } from "../bridge/native";
import type { PageView } from "./page";

type Subscribe<P> = (handler: (payload: P) => void) => Promise<() => void>;

/** The subscriptions each page makes at start. */
const StartEvents: Record<PageView, readonly (keyof Events)[]> = {
  main: ["simTick"],
  "device-panel": ["simTick", "simWritten"],
};

/** Events kept for a view that has not mounted yet; a page that never takes them keeps no more. */
export const HeldEventsMax = 100;

export interface StartCalls {
  /** The update check begun at start (the main window only). */
  update?: () => Promise<Update | null>;
  events: Partial<Events>;
}

/** Subscribes now; the returned subscribe hands the subscription, and what it held, to a handler. */
function subscribeEarly<P>(subscribe: Subscribe<P>): Subscribe<P> {
  const held: P[] = [];
  let forward: ((payload: P) => void) | null = null;
  const pending = subscribe((payload) => {
    if (forward) forward(payload);
    else if (held.length < HeldEventsMax) held.push(payload);
  });
  // A failure reaches the view that takes the subscription.
  pending.catch(() => undefined);
  return (handler) => {
    // Asynchronously, as the transport delivers events; whatever comes meanwhile is held too.
    queueMicrotask(() => {
      for (const payload of held.splice(0)) handler(payload);
      forward = handler;
    });
    return pending;
  };
}

export function beginStartCalls(native: Pick<Native, "updater" | "events">, page: PageView): StartCalls {
  const events: Partial<Events> = {};
  for (const key of StartEvents[page]) {
    events[key] = subscribeEarly(native.events[key] as Subscribe<unknown>) as never;
  }
  if (page !== "main") return { events };
  const check = native.updater.check();
  check.catch(() => undefined);
  return { update: () => check, events };
}

/** Calls early the first time, if it is there, and later every time after. */
function firstFrom<A extends unknown[], R>(early: ((...args: A) => R) | undefined, later: (...args: A) => R) {
  let first = early;
  return (...args: A): R => {
    const call = first ?? later;
    first = undefined;
    return call(...args);
  };
}

/** The native side as the views see it: the first call of each begun call takes its answer. */
export function withStartCalls(native: Native, started: StartCalls): Native {
  const { events } = native;
  return {
    ...native,
    updater: { check: firstFrom(started.update, () => native.updater.check()) },
    events: {
      covNotification: firstFrom(started.events.covNotification, events.covNotification),
      simTick: firstFrom(started.events.simTick, events.simTick),
      simWritten: firstFrom(started.events.simWritten, events.simWritten),
    },
  };
}
