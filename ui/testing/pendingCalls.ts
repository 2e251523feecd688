// Native calls that wait until the test answers them, so answers can come in any order.
import { act } from "@testing-library/react";
import type { Invoke } from "../bridge/commands";

export interface PendingCall {
  name: string;
  args: Record<string, unknown>;
  resolve: (v: unknown) => void;
  reject: (e: unknown) => void;
}

export function pendingCalls() {
  /** The calls not answered yet, oldest first. */
  const waiting: PendingCall[] = [];
  /** Every call made, answered or not. */
  const made: PendingCall[] = [];

  const call = ((name: string, args: Record<string, unknown> = {}) =>
    new Promise<unknown>((resolve, reject) => {
      const p = { name, args, resolve, reject };
      waiting.push(p);
      made.push(p);
    })) as Invoke;

  /** The oldest waiting call of that name, or the first one that matches. */
  const take = (name: string, match: (args: Record<string, unknown>) => boolean = () => true) => {
    const i = waiting.findIndex((c) => c.name === name && match(c.args));
    if (i < 0) throw new Error(`no pending ${name}`);
    return waiting.splice(i, 1)[0];
  };

  return {
    call,
    waiting,
    made,
    take,
    madeOf: (name: string) => made.filter((c) => c.name === name).map((c) => c.args),
    answer: (name: string, value: unknown = null) => act(async () => take(name).resolve(value)),
    fail: (name: string, text: string) => act(async () => take(name).reject(text)),
    clear() {
      waiting.length = 0;
      made.length = 0;
    },
  };
}
