// What the views ask of the native side, handed down as a context: views and their hooks take it
// from useNative(), so a test hands in its own fake at the top of what it renders.
import { createContext, useContext } from "react";
import { currentWindow, process, saveFile, updater } from "./index";
import { commands, events, type Commands, type Events } from "./commands";

export type SaveFile = (name: string, mime: string, text: string) => Promise<{ path: string }>;

export interface Native {
  commands: Commands;
  events: Events;
  saveFile: SaveFile;
  updater: Pick<typeof updater, "check">;
  process: Pick<typeof process, "restart">;
  currentWindow: Pick<typeof currentWindow, "close">;
}

/** The real native side, what every view has unless a provider above it says otherwise. */
export const nativeSide: Native = { commands, events, saveFile, updater, process, currentWindow };

const NativeContext = createContext<Native>(nativeSide);

export const NativeProvider = NativeContext.Provider;

export function useNative(): Native {
  return useContext(NativeContext);
}
