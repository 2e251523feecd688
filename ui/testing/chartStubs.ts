// What the chart component needs of a browser and jsdom lacks: media queries, a 2D canvas
// context and Path2D. Drawing does nothing. The test set-up loads it before every test file.

if (typeof window.matchMedia !== "function") {
  window.matchMedia = (query: string) =>
    ({
      matches: false,
      media: query,
      onchange: null,
      addListener: () => undefined,
      removeListener: () => undefined,
      addEventListener: () => undefined,
      removeEventListener: () => undefined,
      dispatchEvent: () => false,
    }) as MediaQueryList;
}

if (typeof globalThis.Path2D === "undefined") {
  class Path2DStub {
    addPath() {}
    closePath() {}
    moveTo() {}
    lineTo() {}
    bezierCurveTo() {}
    quadraticCurveTo() {}
    arc() {}
    arcTo() {}
    ellipse() {}
    rect() {}
    roundRect() {}
  }
  (globalThis as { Path2D: unknown }).Path2D = Path2DStub;
}

// Every method of the context does nothing; text is measured at 6 px a character.
const context = new Proxy({} as Record<string | symbol, unknown>, {
  get(target, key) {
    if (key in target) return target[key];
    if (key === "measureText") return (text: string) => ({ width: text.length * 6 });
    if (key === "getLineDash") return () => [];
    return () => undefined;
  },
  set(target, key, value) {
    target[key] = value;
    return true;
  },
});
HTMLCanvasElement.prototype.getContext = function getContext() {
  return context as unknown as CanvasRenderingContext2D;
} as unknown as typeof HTMLCanvasElement.prototype.getContext;
