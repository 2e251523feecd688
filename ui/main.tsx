import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./shell/styles.css";
import { UiEntry } from "./shell/UiEntry";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <UiEntry />
  </StrictMode>,
);
