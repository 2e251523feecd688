// The page's only way to the native side. Two transports: the web view's
// script message handler (telvane:// pages, and the development server's in a
// development build) and the headless test host (HTTP).

type Json = unknown;
type Args = Record<string, unknown>;

interface WebkitHandler {
  postMessage(message: { cmd: string; args: Args }): Promise<Json>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { telvane?: WebkitHandler } };
    __TELVANE_EVENT__?: (name: string, payload: unknown) => void;
    __TELVANE_CHANNEL__?: (id: number, message: unknown) => void;
  }
}

export function errorText(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

// The development server serves the page over HTTP too, but to the real window,
// which has the web view's message handler.
function isHeadless(): boolean {
  return (
    typeof location !== "undefined" &&
    location.protocol === "http:" &&
    !(typeof window !== "undefined" && window.webkit?.messageHandlers?.telvane)
  );
}

async function invokeHeadless<T>(name: string, args: Args): Promise<T> {
  let response: Response;
  try {
    response = await fetch(`/invoke/${encodeURIComponent(name)}`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(args),
    });
  } catch (e) {
    throw errorText(e);
  }
  const text = await response.text();
  let body: unknown = null;
  try {
    body = text === "" ? null : JSON.parse(text);
  } catch {
    throw response.ok ? `Malformed answer to ${name}` : text;
  }
  if (!response.ok) {
    const err = (body as { error?: unknown } | null)?.error;
    throw typeof err === "string" ? err : text;
  }
  return body as T;
}

async function invokeWebView<T>(name: string, args: Args): Promise<T> {
  const handler = window.webkit?.messageHandlers?.telvane;
  if (!handler) throw "Native bridge unavailable";
  try {
    return (await handler.postMessage({ cmd: name, args })) as T;
  } catch (e) {
    throw errorText(e);
  }
}

// Headless has no native listener registry: events arrive over one EventSource.
const headlessBuiltins: Record<string, (args: Args) => Json> = {
  "plugin:event|listen": () => null,
  "plugin:event|unlisten": () => null,
};

/** Calls a command; rejects with the error text (a string). */
export function invoke<T>(name: string, args: Args = {}): Promise<T> {
  if (isHeadless()) {
    const builtin = headlessBuiltins[name];
    if (builtin) return Promise.resolve(builtin(args) as T);
    return invokeHeadless<T>(name, args);
  }
  return invokeWebView<T>(name, args);
}

// ---- events ----

type Handler = (payload: unknown) => void;
const handlers = new Map<string, Set<Handler>>();
let eventSource: EventSource | null = null;
const sourceEvents = new Set<string>();

function dispatch(name: string, payload: unknown): void {
  for (const h of [...(handlers.get(name) ?? [])]) {
    try {
      h(payload);
    } catch (e) {
      console.error(`handler of ${name} failed:`, e);
    }
  }
}

if (typeof window !== "undefined") {
  window.__TELVANE_EVENT__ = dispatch;
}

function headlessSubscribe(name: string): void {
  if (!eventSource) eventSource = new EventSource("/events");
  if (sourceEvents.has(name)) return;
  sourceEvents.add(name);
  eventSource.addEventListener(name, (ev) => {
    let payload: unknown = null;
    try {
      payload = JSON.parse((ev as MessageEvent<string>).data);
    } catch {
      return;
    }
    dispatch(name, payload);
  });
}

/** Listens to a native event; resolves to the function that stops listening. */
export async function listen<T>(event: string, handler: (payload: T) => void): Promise<() => void> {
  let set = handlers.get(event);
  const first = !set || set.size === 0;
  if (!set) {
    set = new Set();
    handlers.set(event, set);
  }
  const h = handler as Handler;
  set.add(h);
  if (first) {
    if (isHeadless()) headlessSubscribe(event);
    else await invoke("plugin:event|listen", { event });
  }
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    const s = handlers.get(event);
    s?.delete(h);
    if (s && s.size === 0 && !isHeadless()) {
      invoke("plugin:event|unlisten", { event }).catch(() => undefined);
    }
  };
}

// ---- channels (progress of long built-ins) ----

const channels = new Map<number, (message: unknown) => void>();
let nextChannel = 1;

if (typeof window !== "undefined") {
  window.__TELVANE_CHANNEL__ = (id, message) => channels.get(id)?.(message);
}

function openChannel(onMessage: (message: unknown) => void): { id: number; close(): void } {
  const id = nextChannel++;
  channels.set(id, onMessage);
  return { id, close: () => channels.delete(id) };
}

// ---- window ----

export const currentWindow = {
  center: () => invoke<null>("plugin:window|center"),
  close: () => invoke<null>("plugin:window|close"),
  setSize: (width: number, height: number) => invoke<null>("plugin:window|set_size", { width, height }),
};

// ---- updater and process ----

export type DownloadEvent =
  | { event: "Started"; data: { contentLength: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished"; data: Record<string, never> };

export interface Update {
  version: string;
  notes: string;
  currentVersion: string;
  pubDate: string | null;
  raw: unknown;
  downloadAndInstall(onEvent: (e: DownloadEvent) => void): Promise<void>;
}

interface CheckAnswer {
  version: string;
  notes?: string | null;
  current_version: string;
  pub_date?: string | null;
  raw: unknown;
}

export const updater = {
  async check(): Promise<Update | null> {
    const answer = await invoke<CheckAnswer | null>("plugin:updater|check");
    if (!answer) return null;
    return {
      version: answer.version,
      notes: answer.notes ?? "",
      currentVersion: answer.current_version,
      pubDate: answer.pub_date ?? null,
      raw: answer.raw,
      async downloadAndInstall(onEvent) {
        const channel = openChannel((m) => onEvent(m as DownloadEvent));
        try {
          await invoke<null>("plugin:updater|download_and_install", { channel: channel.id });
        } finally {
          channel.close();
        }
      },
    };
  },
};

export const process = {
  restart: () => invoke<never>("plugin:process|restart"),
};

// ---- files ----

/**
 * Saves a text file to the user's downloads. Resolves with the path it was
 * written to only once the native side has written it; rejects with the error text.
 */
export async function saveFile(name: string, mime: string, text: string): Promise<{ path: string }> {
  if (isHeadless() || !window.webkit?.messageHandlers?.telvane) {
    const url = URL.createObjectURL(new Blob([text], { type: mime }));
    try {
      const a = document.createElement("a");
      a.href = url;
      a.download = name;
      a.style.display = "none";
      document.body.appendChild(a);
      a.click();
      a.remove();
    } finally {
      // The browser has taken the blob by the time the click returned.
      setTimeout(() => URL.revokeObjectURL(url), 10_000);
    }
    return { path: `~/Downloads/${name}` };
  }
  const answer = await invoke<{ path?: unknown } | null>("plugin:fs|save_download", { name, mime, text });
  if (!answer || typeof answer.path !== "string") throw "No path in the answer";
  return { path: answer.path };
}
