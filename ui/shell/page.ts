// Which page the window shows, chosen once by the location hash.
export type PageView = "device-panel" | "main";

/** Only the exact hash "#/sim" is the control panel's page. */
export function pageForHash(hash: string): PageView {
  return hash === "#/sim" ? "device-panel" : "main";
}

// Read once at load: a later change of the hash is not followed.
export const initialPage: PageView = pageForHash(typeof location === "undefined" ? "" : location.hash);
