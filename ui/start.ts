// Imported first by main.tsx, so that it runs before React's modules do: the page's start-up
// calls leave while the rest of the script is run and the first screen is drawn.
import { updater } from "./bridge";
import { events } from "./bridge/commands";
import { initialPage } from "./shell/page";
import { beginStartCalls } from "./shell/startCalls";

export const startCalls = beginStartCalls({ updater, events }, initialPage);
