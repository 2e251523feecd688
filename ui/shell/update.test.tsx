import { act, cleanup, fireEvent, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeNative } from "../testing/fakeNative";
import type { DownloadEvent } from "../bridge";
import { downloadProgressText } from "./useUpdate";

import { MainWindow } from "./MainWindow";

const bridge = fakeNative();
const render = bridge.render;

/** An updater whose download the test drives event by event. */
function fakeUpdate(version = "1.2.0") {
  let onEvent: (e: DownloadEvent) => void = () => undefined;
  let settle!: { resolve: () => void; reject: (e: unknown) => void };
  const downloadAndInstall = vi.fn(
    (handler: (e: DownloadEvent) => void) =>
      new Promise<void>((resolve, reject) => {
        onEvent = handler;
        settle = { resolve, reject };
      }),
  );
  return {
    handle: { version, notes: "Fixes", currentVersion: "1.1.0", pubDate: null, raw: {}, downloadAndInstall },
    downloadAndInstall,
    started: (contentLength: number | null) => act(() => onEvent({ event: "Started", data: { contentLength } })),
    chunk: (chunkLength: number) => act(() => onEvent({ event: "Progress", data: { chunkLength } })),
    finished: () => act(() => onEvent({ event: "Finished", data: {} })),
    installed: () => act(async () => settle.resolve()),
    fail: (e: unknown) => act(async () => settle.reject(e)),
  };
}

const banner = () => document.querySelector<HTMLElement>(".update-banner");
const updateButton = () => document.querySelector<HTMLButtonElement>(".update-banner-update")!;
const noLogLines = () => expect(screen.getByText("Communication log will appear here")).toBeTruthy();

async function showOffer(update: ReturnType<typeof fakeUpdate>) {
  bridge.check.mockResolvedValue(update.handle);
  await act(async () => render(<MainWindow />));
  expect(banner()?.textContent).toContain("Update available: v1.2.0");
}

beforeEach(() => {
  vi.clearAllMocks();
  bridge.invoke.mockReturnValue(new Promise(() => undefined));
  bridge.listen.mockResolvedValue(() => undefined);
  bridge.restart.mockReturnValue(new Promise(() => undefined));
  Object.defineProperty(window, "innerWidth", { configurable: true, value: 1280 });
});
afterEach(cleanup);

describe("download percentage", () => {
  it.each([
    [23, 40, "Downloading... 58%"], // exactly 57.5
    [29, 200, "Downloading... 15%"], // exactly 14.5
    [1, 3, "Downloading... 33%"],
    [2, 3, "Downloading... 67%"],
    [0, 1000, "Downloading... 0%"],
  ])("%i of %i -> %s (halves round up)", (received, expected, text) => {
    expect(downloadProgressText(received, expected)).toBe(text);
  });
});

describe("update check", () => {
  it("checks once per page load, even with StrictMode's double effects", async () => {
    const update = fakeUpdate();
    bridge.check.mockResolvedValue(update.handle);
    const { rerender } = await act(async () =>
      render(
        <StrictMode>
          <MainWindow />
        </StrictMode>,
      ),
    );
    rerender(
      <StrictMode>
        <MainWindow />
      </StrictMode>,
    );
    expect(bridge.check).toHaveBeenCalledOnce();
    expect(screen.getByText("Update available: v1.2.0")).toBeTruthy();
    // The banner is the page's first element, above the title bar.
    expect(document.querySelector(".main-window")!.firstElementChild!.className).toBe("update-banner");
    expect(updateButton().textContent).toBe("Update");
    expect(updateButton().disabled).toBe(false);
  });

  it.each([
    ["no newer release", () => bridge.check.mockResolvedValue(null)],
    ["a failed check", () => bridge.check.mockRejectedValue("error sending request: dns error")],
  ])("%s shows no banner and logs nothing", async (_what, arrange) => {
    arrange();
    await act(async () => render(<MainWindow />));
    expect(bridge.check).toHaveBeenCalledOnce();
    expect(banner()).toBeNull();
    noLogLines();
  });

  it("the control panel page (#/sim) never checks", async () => {
    window.location.hash = "#/sim";
    try {
      vi.resetModules();
      const { UiEntry } = await import("./UiEntry");
      await act(async () => render(<UiEntry />));
      expect(document.querySelector(".main-window")).toBeNull();
      expect(bridge.check).not.toHaveBeenCalled();
      expect(banner()).toBeNull();
    } finally {
      window.location.hash = "";
    }
  });
});

describe("install flow", () => {
  it("333/333/334 of 1000 bytes show 33, 67 and 100 %, then installs and restarts", async () => {
    const update = fakeUpdate();
    await showOffer(update);
    fireEvent.click(updateButton());
    expect(update.downloadAndInstall).toHaveBeenCalledOnce();
    expect(updateButton().textContent).toBe("Downloading...");
    expect(updateButton().disabled).toBe(true);
    expect(updateButton().style.opacity).toBe("0.6");
    expect(updateButton().style.cursor).toBe("default");

    await update.started(1000);
    expect(updateButton().textContent).toBe("Downloading...");
    const seen: string[] = [];
    for (const n of [333, 333, 334]) {
      await update.chunk(n);
      seen.push(updateButton().textContent!);
    }
    expect(seen).toEqual(["Downloading... 33%", "Downloading... 67%", "Downloading... 100%"]);
    await update.finished();
    expect(updateButton().textContent).toBe("Installing...");
    expect(bridge.restart).not.toHaveBeenCalled();

    await update.installed();
    expect(updateButton().textContent).toBe("Restarting...");
    expect(updateButton().disabled).toBe(true);
    expect(bridge.restart).toHaveBeenCalledOnce();
  });

  it("without a size the button reads Downloading... until Installing...", async () => {
    const update = fakeUpdate();
    await showOffer(update);
    fireEvent.click(updateButton());
    await update.started(null);
    for (const n of [400, 400, 400]) {
      await update.chunk(n);
      expect(updateButton().textContent).toBe("Downloading...");
    }
    await update.finished();
    expect(updateButton().textContent).toBe("Installing...");
  });

  it("Later before accepting hides the banner and downloads nothing", async () => {
    const update = fakeUpdate();
    await showOffer(update);
    fireEvent.click(screen.getByText("Later"));
    expect(banner()).toBeNull();
    expect(update.downloadAndInstall).not.toHaveBeenCalled();
  });

  it("Later during the download only hides the banner; the restart still follows", async () => {
    const update = fakeUpdate();
    await showOffer(update);
    fireEvent.click(updateButton());
    await update.started(1000);
    await update.chunk(333);
    fireEvent.click(screen.getByText("Later"));
    expect(banner()).toBeNull();

    await update.chunk(667);
    await update.finished();
    await update.installed();
    expect(banner()).toBeNull();
    expect(bridge.restart).toHaveBeenCalledOnce();
  });

  it.each([
    [
      "the download",
      "Downloading... 33%",
      (u: ReturnType<typeof fakeUpdate>) => u.fail("signature verification failed"),
    ],
    [
      "the installation",
      "Installing...",
      async (u: ReturnType<typeof fakeUpdate>) => {
        await u.chunk(667);
        await u.finished();
        await u.fail("Permission denied");
      },
    ],
  ])("a failure of %s keeps the last text, reports nothing and never restarts", async (_what, text, failIt) => {
    const update = fakeUpdate();
    await showOffer(update);
    fireEvent.click(updateButton());
    await update.started(1000);
    await update.chunk(333);
    await failIt(update);

    expect(updateButton().textContent).toBe(text);
    expect(updateButton().disabled).toBe(true);
    expect(bridge.restart).not.toHaveBeenCalled();
    noLogLines();
    fireEvent.click(screen.getByText("Later"));
    expect(banner()).toBeNull();
  });

  it("a failed restart leaves Restarting... and reports nothing", async () => {
    const update = fakeUpdate();
    bridge.restart.mockRejectedValue("restart refused");
    await showOffer(update);
    fireEvent.click(updateButton());
    await update.finished();
    await update.installed();
    expect(bridge.restart).toHaveBeenCalledOnce();
    expect(updateButton().textContent).toBe("Restarting...");
    noLogLines();
  });
});
