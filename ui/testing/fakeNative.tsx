// The native side as tests see it: every part a mock the test answers, handed to the views
// through the same provider the page uses. invoke and listen take the transport's shape, so a
// test can plug in pendingCalls() or eventHub().
import { render, renderHook, type RenderHookOptions } from "@testing-library/react";
import type { ReactElement, ReactNode } from "react";
import { vi } from "vitest";
import { bindCommands, bindEvents } from "../bridge/commands";
import type { Update } from "../bridge";
import { NativeProvider, type Native } from "../bridge/native";

export function fakeNative() {
  const invoke = vi.fn<(name: string, args?: Record<string, unknown>) => Promise<unknown>>(async () => null);
  const listen = vi.fn<(event: string, handler: (payload: unknown) => void) => Promise<() => void>>(
    async () => () => undefined,
  );
  const saveFile = vi.fn<(name: string, mime: string, text: string) => Promise<{ path: string }>>(async () => ({
    path: "",
  }));
  // Loosely typed, as tests hand in only the parts of an answer they need.
  const check = vi.fn<() => Promise<unknown>>(async () => null);
  const restart = vi.fn<() => Promise<unknown>>(() => new Promise(() => undefined));
  const close = vi.fn<() => Promise<unknown>>(async () => null);
  const native: Native = {
    // The arguments go on as the command gave them, none where it gave none.
    commands: bindCommands(<T,>(...call: [string, Record<string, unknown>?]) => invoke(...call) as Promise<T>),
    events: bindEvents((event, handler) => listen(event, handler as (payload: unknown) => void)),
    saveFile,
    updater: { check: () => check() as Promise<Update | null> },
    process: { restart: () => restart() as Promise<never> },
    currentWindow: { close: () => close() as Promise<null> },
  };
  const wrapper = ({ children }: { children: ReactNode }) => <NativeProvider value={native}>{children}</NativeProvider>;
  return {
    native,
    invoke,
    listen,
    saveFile,
    check,
    restart,
    close,
    /** The arguments of every call of that command, in order. */
    callsOf: (name: string) => invoke.mock.calls.filter((c) => c[0] === name).map((c) => c[1]),
    wrapper,
    render: (ui: ReactElement) => render(ui, { wrapper }),
    renderHook: <R, P>(hook: (props: P) => R, options: RenderHookOptions<P> = {}) =>
      renderHook(hook, { ...options, wrapper }),
  };
}
