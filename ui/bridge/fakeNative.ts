// Test stand-ins for the native side, for tests that mock "../bridge": calls that wait until
// the test answers them, and events the test emits.
import { act } from "@testing-library/react";

type Pending = { name: string; args: unknown; resolve: (v: unknown) => void; reject: (e: unknown) => void };

/** Each call waits until the test answers or fails it, so answers can come in any order. */
export function pendingCalls() {
  const pending: Pending[] = [];
  const take = (name: string) => {
    const i = pending.findIndex((c) => c.name === name);
    if (i < 0) throw new Error(`no pending ${name}`);
    return pending.splice(i, 1)[0];
  };
  return {
    invoke: (name: string, args?: unknown) => new Promise<unknown>((resolve, reject) => pending.push({ name, args, resolve, reject })),
    answer: (name: string, value: unknown = null) => act(async () => take(name).resolve(value)),
    fail: (name: string, text: string) => act(async () => take(name).reject(text)),
  };
}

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
