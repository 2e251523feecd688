// The chart component builds a number format from navigator.language as soon as it loads, and
// the Intl API refuses some tags a web view reports: WebKitGTK under the C locale reports "C",
// and the page would not start at all. Such a tag reads as "en-US" from here on.

export const FallbackLanguage = "en-US";

export function isUsableLanguage(tag: string): boolean {
  try {
    new Intl.NumberFormat(tag);
    return true;
  } catch {
    return false;
  }
}

export function settlePageLanguage(nav: Navigator | undefined = globalThis.navigator): void {
  if (nav && !isUsableLanguage(nav.language)) {
    Object.defineProperty(nav, "language", { configurable: true, get: () => FallbackLanguage });
  }
}

settlePageLanguage();
