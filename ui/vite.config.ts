/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import type { Plugin } from "vite";

// The first script only starts the start-up calls and then imports the chunk that draws the first
// screen (main.tsx): the page names that chunk too, so that it loads alongside.
const preloadFirstScreen: Plugin = {
  name: "preload-first-screen",
  apply: "build",
  transformIndexHtml: {
    order: "post",
    handler: (_html, { bundle }) => {
      const draw = Object.values(bundle ?? {}).find(
        (c) => c.type === "chunk" && !c.isEntry && c.moduleIds.some((id) => id.endsWith("/draw.tsx")),
      );
      if (!draw) throw new Error("no chunk holds draw.tsx");
      return [
        {
          tag: "link",
          attrs: { rel: "modulepreload", crossorigin: true, href: `./${draw.fileName}` },
          injectTo: "head",
        },
      ];
    },
  },
};

// The native side embeds every file of dist/ under its own name: the views that load on first use
// are chunks of their own beside the entry script. One style sheet keeps every rule, so that a
// view's rules are there before it draws, in the order they were written.
export default defineConfig({
  plugins: [react(), preloadFirstScreen],
  base: "./",
  // `npm run dev`: the page for a development build of the program, which loads
  // http://localhost:1420/; another port would never be found.
  server: { port: 1420, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: () => true,
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
  },
  test: {
    environment: "jsdom",
    include: ["**/*.test.{ts,tsx}"],
    exclude: ["node_modules/**", "dist/**", "e2e/**"],
    // The chart component asks jsdom for what it lacks as soon as it loads.
    setupFiles: ["./testing/chartStubs.ts"],
    // Rendering hundreds of rows under jsdom is slow on a loaded machine.
    testTimeout: 20000,
  },
});
