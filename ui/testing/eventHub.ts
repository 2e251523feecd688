// Native events the test emits, for a fake native side's listen.
import { act } from "@testing-library/react";

/** Listeners by event name; emit delivers to every listener of that name. */
export function eventHub() {
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  return {
    listen: async (event: string, handler: (payload: unknown) => void) => {
      if (!handlers.has(event)) handlers.set(event, new Set());
      handlers.get(event)!.add(handler);
      return () => void handlers.get(event)!.delete(handler);
    },
    emit: (event: string, payload: unknown) =>
      act(() => {
        for (const h of handlers.get(event) ?? []) h(payload);
      }),
    /** How many listeners each event has, by event name. */
    listeners: () => Object.fromEntries([...handlers].map(([event, set]) => [event, set.size])),
  };
}
