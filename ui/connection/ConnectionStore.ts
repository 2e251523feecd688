import { useCallback, useMemo, useRef, useState, type RefObject } from "react";
import type { Commands } from "../bridge/commands";
import { useNative } from "../bridge/native";
import type { BacnetConfig, BacnetObject, BacnetValue } from "../bridge/types";

export interface ConnectionState {
  connected: boolean;
  loading: boolean;
  values: BacnetValue[];
  error: string | null;
}

/** How one connect ended: `cancelled` is the store's flag as the answer found it. */
export interface ConnectAttempt {
  ok: boolean;
  cancelled: boolean;
  /** The attempt's own error text; null when the call succeeded. */
  error: string | null;
}

export type ErrorOrigin = "connect" | "readTags" | "writeTag";

export interface ConnectionStore extends ConnectionState {
  connect(config: BacnetConfig): Promise<boolean>;
  /** The same as connect, telling the caller how the attempt ended. */
  connectAttempt(config: BacnetConfig): Promise<ConnectAttempt>;
  cancel(): void;
  disconnect(): Promise<void>;
  readTags(tags: BacnetObject[]): Promise<BacnetValue[]>;
  writeTag(tag: BacnetObject, value: BacnetValue): Promise<void>;
}

export interface ConnectionStoreOptions {
  /** Called each time `error` changes to a text, in the order the calls end. */
  onError?: (text: string, origin: ErrorOrigin) => void;
}

const initial: ConnectionState = { connected: false, loading: false, values: [], error: null };

type Patch = (p: Partial<ConnectionState>) => void;
type SetError = (text: string | null, origin: ErrorOrigin) => void;

/**
 * The error as the calls leave it, so that changes are seen in call order even when several land
 * before the next render; onError hears each change to a text.
 */
function useErrorReport(patch: Patch, onError: ConnectionStoreOptions["onError"]) {
  const error = useRef<string | null>(null);
  const onErrorRef = useRef(onError);
  onErrorRef.current = onError;
  const setError = useCallback<SetError>(
    (text, origin) => {
      const changed = text !== error.current;
      error.current = text;
      patch({ error: text });
      if (changed && text !== null) onErrorRef.current?.(text, origin);
    },
    [patch],
  );
  return { error, setError };
}

/** One connect; `cancelled` is the store's flag, which a cancel sets while the call runs. */
async function attemptConnect(
  commands: Commands,
  config: BacnetConfig,
  cancelled: RefObject<boolean>,
  patch: Patch,
  setError: SetError,
) {
  patch({ loading: true });
  setError(null, "connect");
  cancelled.current = false;
  let attempt: ConnectAttempt;
  try {
    await commands.connect(config);
    if (cancelled.current) {
      // The native side now holds a client the page shows as not connected; writes from
      // the tags table would reach that device. Let it go at once.
      commands.disconnect().catch(() => undefined);
    } else {
      patch({ connected: true });
    }
    attempt = { ok: !cancelled.current, cancelled: cancelled.current, error: null };
  } catch (e) {
    const text = String(e);
    if (!cancelled.current) {
      patch({ connected: false });
      setError(text, "connect");
    }
    attempt = { ok: false, cancelled: cancelled.current, error: text };
  }
  if (!cancelled.current) patch({ loading: false });
  return attempt;
}

export function useConnectionStore({ onError }: ConnectionStoreOptions = {}): ConnectionStore {
  const { commands } = useNative();
  const [state, setState] = useState<ConnectionState>(initial);
  // One flag for the whole store: a later connect clears it again.
  const cancelled = useRef(false);
  const patch = useCallback<Patch>((p) => setState((s) => ({ ...s, ...p })), []);
  const { error, setError } = useErrorReport(patch, onError);

  const connectAttempt = useCallback(
    (config: BacnetConfig) => attemptConnect(commands, config, cancelled, patch, setError),
    [commands, patch, setError],
  );

  const connect = useCallback(async (config: BacnetConfig) => (await connectAttempt(config)).ok, [connectAttempt]);

  const cancel = useCallback(() => {
    cancelled.current = true;
    error.current = null;
    patch({ loading: false, connected: false, error: null });
  }, [patch]);

  const disconnect = useCallback(async () => {
    try {
      await commands.disconnect();
    } catch {
      // disconnect never fails for the page
    }
    patch({ connected: false, values: [], loading: false });
  }, [commands, patch]);

  const readTags = useCallback(
    async (tags: BacnetObject[]) => {
      try {
        const values: BacnetValue[] = await commands.readTags(tags);
        patch({ values });
        setError(null, "readTags");
        return values;
      } catch (e) {
        setError(String(e), "readTags");
        return [];
      }
    },
    [commands, patch, setError],
  );

  const writeTag = useCallback(
    async (tag: BacnetObject, value: BacnetValue) => {
      try {
        await commands.writeTag(tag, value);
        setError(null, "writeTag");
      } catch (e) {
        setError(String(e), "writeTag");
      }
    },
    [commands, setError],
  );

  return useMemo(
    () => ({ ...state, connect, connectAttempt, cancel, disconnect, readTags, writeTag }),
    [state, connect, connectAttempt, cancel, disconnect, readTags, writeTag],
  );
}
