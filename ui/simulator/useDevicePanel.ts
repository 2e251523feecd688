import { useCallback, useEffect, useState } from "react";
import { listenWhile, useAnswerGuard } from "../bridge/answerGuard";
import { useNative } from "../bridge/native";
import type { SimSnapshot } from "../bridge/types";
import { appendHistory, Flasher, type History } from "./panel";

export interface DevicePanel {
  /** The last "sim-tick", or null before the first. */
  snapshot: SimSnapshot | null;
  history: History;
  /** The key whose card is outlined after a write, or null. */
  flashed: string | null;
  setValue(key: string, value: number): void;
  setBool(key: string, active: boolean): void;
  stop(): Promise<void>;
}

export function useDevicePanel(): DevicePanel {
  const { commands, events, currentWindow } = useNative();
  const answers = useAnswerGuard();
  const [snapshot, setSnapshot] = useState<SimSnapshot | null>(null);
  const [history, setHistory] = useState<History>({});
  const [flashed, setFlashed] = useState<string | null>(null);

  useEffect(() => {
    const current = answers.next();
    const flasher = new Flasher(setFlashed);
    const stopTicks = listenWhile(
      current,
      events.simTick((tick) => {
        setSnapshot(tick);
        setHistory((h) => appendHistory(h, tick));
      }),
    );
    const stopWrites = listenWhile(
      current,
      events.simWritten((written) => flasher.flash(written.key)),
    );
    return () => {
      stopTicks();
      stopWrites();
      flasher.dispose();
    };
  }, [answers, events]);

  // The device answers a named point with "sim-written" and "sim-tick"; failures show nothing.
  const setValue = useCallback(
    (key: string, value: number) => void commands.simSetValue(key, value).catch(() => undefined),
    [commands],
  );
  const setBool = useCallback(
    (key: string, active: boolean) => void commands.simSetBool(key, active).catch(() => undefined),
    [commands],
  );

  const stop = useCallback(async () => {
    await commands.simStop().catch(() => undefined);
    // sim_stop closes this window itself; closing it again may fail, which is fine.
    await currentWindow.close().catch(() => undefined);
  }, [currentWindow, commands]);

  return { snapshot, history, flashed, setValue, setBool, stop };
}
