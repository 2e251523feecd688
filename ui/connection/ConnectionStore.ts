import { useCallback, useMemo, useRef, useState } from "react";
import { invoke } from "../bridge";

export type BacnetValue =
  | { Real: number | null }
  | { Double: number | null }
  | { Unsigned: number }
  | { Boolean: boolean }
  | { Enum: number }
  | { Float64: number | null }
  | { String: string }
  | "Null";

export interface BacnetConfig {
  id: string;
  ip: string;
  port?: number;
  device_id?: number;
  poll_interval_ms?: number;
}

export interface BacnetObject {
  name: string;
  object_type: string;
  object_instance: number;
  property: string;
}

export interface ConnectionState {
  connected: boolean;
  loading: boolean;
  values: BacnetValue[];
  error: string | null;
}

export interface ConnectionStore extends ConnectionState {
  connect(config: BacnetConfig): Promise<boolean>;
  cancel(): void;
  disconnect(): Promise<void>;
  readTags(tags: BacnetObject[]): Promise<BacnetValue[]>;
  writeTag(tag: BacnetObject, value: BacnetValue): Promise<void>;
}

export type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;

const initial: ConnectionState = { connected: false, loading: false, values: [], error: null };

export function useConnectionStore(call: Invoke = invoke): ConnectionStore {
  const [state, setState] = useState<ConnectionState>(initial);
  // One flag for the whole store: a later connect clears it again.
  const cancelled = useRef(false);
  const patch = useCallback((p: Partial<ConnectionState>) => setState((s) => ({ ...s, ...p })), []);

  const connect = useCallback(
    async (config: BacnetConfig) => {
      patch({ loading: true, error: null });
      cancelled.current = false;
      let ok = false;
      try {
        await call("connect", { config });
        if (!cancelled.current) {
          patch({ connected: true });
          ok = true;
        }
      } catch (e) {
        if (!cancelled.current) patch({ error: String(e), connected: false });
      }
      if (!cancelled.current) patch({ loading: false });
      return ok;
    },
    [call, patch],
  );

  const cancel = useCallback(() => {
    cancelled.current = true;
    patch({ loading: false, connected: false, error: null });
  }, [patch]);

  const disconnect = useCallback(async () => {
    try {
      await call("disconnect");
    } catch {
      // disconnect never fails for the page
    }
    patch({ connected: false, values: [], loading: false });
  }, [call, patch]);

  const readTags = useCallback(
    async (tags: BacnetObject[]) => {
      try {
        const values = await call<BacnetValue[]>("read_tags", { tags });
        patch({ values, error: null });
        return values;
      } catch (e) {
        patch({ error: String(e) });
        return [];
      }
    },
    [call, patch],
  );

  const writeTag = useCallback(
    async (tag: BacnetObject, value: BacnetValue) => {
      try {
        await call("write_tag", { tag, value });
        patch({ error: null });
      } catch (e) {
        patch({ error: String(e) });
      }
    },
    [call, patch],
  );

  return useMemo(
    () => ({ ...state, connect, cancel, disconnect, readTags, writeTag }),
    [state, connect, cancel, disconnect, readTags, writeTag],
  );
}
