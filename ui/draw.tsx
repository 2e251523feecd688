// Draws the window's page, handing it the start-up calls that main.tsx began.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { NativeProvider, nativeSide } from "./bridge/native";
import { withStartCalls, type StartCalls } from "./shell/startCalls";
import { UiEntry } from "./shell/UiEntry";

export function draw(startCalls: StartCalls): void {
  createRoot(document.getElementById("root")!).render(
    <StrictMode>
      <NativeProvider value={withStartCalls(nativeSide, startCalls)}>
        <UiEntry />
      </NativeProvider>
    </StrictMode>,
  );
}
