// Fetches every view of shell/lazyViews.tsx and the simulation templates, so that a test draws
// them at once, as the page does once their chunks have come.
import * as views from "../shell/lazyViews";
import { loadTemplates } from "../simulator/templateChunk";

export function loadLazyViews(): Promise<unknown> {
  return Promise.all([
    loadTemplates(),
    ...Object.values(views).flatMap((v) => (typeof v === "function" && "preload" in v ? [v.preload()] : [])),
  ]);
}
