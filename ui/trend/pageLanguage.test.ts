import { describe, expect, it } from "vitest";
import { FallbackLanguage, settlePageLanguage } from "./pageLanguage";

describe("settlePageLanguage", () => {
  it.each([
    ["C", FallbackLanguage],
    ["", FallbackLanguage],
    ["en_US.UTF-8", FallbackLanguage],
    ["de-CH", "de-CH"],
    ["en-US", "en-US"],
  ])("a web view reporting %j reads as %j", (reported, seen) => {
    const nav = Object.create(null, { language: { configurable: true, get: () => reported } }) as Navigator;
    settlePageLanguage(nav);
    expect(nav.language).toBe(seen);
    expect(() => new Intl.NumberFormat(nav.language)).not.toThrow();
  });
});
