// The start-up calls first, before any other module runs (start.ts).
import { startCalls } from "./start";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { NativeProvider, nativeSide } from "./bridge/native";
import "./shell/styles.css";
import { withStartCalls } from "./shell/startCalls";
import { UiEntry } from "./shell/UiEntry";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <NativeProvider value={withStartCalls(nativeSide, startCalls)}>
      <UiEntry />
    </NativeProvider>
  </StrictMode>,
);
