import { useCallback, useEffect, useRef, useState } from "react";
import type { DownloadEvent, Update } from "../bridge";
import { useNative } from "../bridge/native";

export interface OfferedUpdate {
  version: string;
  notes: string;
  install: Update["downloadAndInstall"];
}

/** The button text while downloading; the percentage only when a size is known. */
export function downloadProgressText(received: number, expected: number): string {
  // Scale before dividing: (23 / 40) * 100 is 57.49999... in doubles and would round down.
  return expected > 0 ? `Downloading... ${Math.round((received * 100) / expected)}%` : "Downloading...";
}

/** Follows one download's events into progress texts. */
export function progressTracker(setText: (text: string) => void): (e: DownloadEvent) => void {
  let received = 0;
  let expected = 0;
  return (e) => {
    switch (e.event) {
      case "Started":
        expected = e.data.contentLength ?? 0;
        break;
      case "Progress":
        received += e.data.chunkLength;
        if (expected > 0) setText(downloadProgressText(received, expected));
        break;
      case "Finished":
        setText("Installing...");
        break;
    }
  };
}

/**
 * Checks once per page load: the first check takes the answer of the one the page began as its
 * script started (startCalls.ts). Failures show nothing.
 */
export function useUpdate() {
  const [offered, setOffered] = useState<OfferedUpdate | null>(null);
  const [progress, setProgress] = useState("");
  const checked = useRef(false);
  const { updater, process } = useNative();

  useEffect(() => {
    if (checked.current) return;
    checked.current = true;
    updater.check().then(
      (u) => {
        if (u) setOffered({ version: u.version, notes: u.notes, install: u.downloadAndInstall });
      },
      () => undefined,
    );
  }, [updater]);

  const update = useCallback(() => {
    if (!offered) return;
    setProgress("Downloading...");
    offered
      .install(progressTracker(setProgress))
      .then(() => {
        setProgress("Restarting...");
        return process.restart();
      })
      .catch(() => undefined);
  }, [offered, process]);

  const later = useCallback(() => setOffered(null), []);

  return { offered, progress, update, later };
}
