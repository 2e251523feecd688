// The start-up calls leave as soon as this small first script runs (start.ts); the page itself is
// the next chunk (draw.tsx), which then loads and draws the first screen.
import { startCalls } from "./start";
import "./shell/styles.css";

void import("./draw").then(({ draw }) => draw(startCalls));
