/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// The native side embeds exactly three files under fixed names:
// index.html, assets/index.js and assets/index.css.
export default defineConfig({
  plugins: [react()],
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
    rollupOptions: {
      output: {
        inlineDynamicImports: true,
        entryFileNames: "assets/index.js",
        assetFileNames: "assets/index[extname]",
      },
    },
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
