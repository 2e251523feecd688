// The communication log's state: the filter, the export menu, the status text and the line
// just copied.
import { useEffect, useMemo, useRef, useState, type Dispatch, type RefObject, type SetStateAction } from "react";
import { errorText } from "../bridge";
import { useNative } from "../bridge/native";
import { logExportFileName, logToCsv } from "./csv";
import { filterLog, logLineText, logWindow, type LogEntry, type LogFilter } from "./log";

interface StatusText {
  text: string;
  error: boolean;
}

/** A text that clears itself after a while; a newer text restarts the clock. */
function useTimedText(): [StatusText, (text: string, ms: number, error?: boolean) => void] {
  const [state, setState] = useState<StatusText>({ text: "", error: false });
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const show = (text: string, ms: number, error = false) => {
    clearTimeout(timer.current);
    setState({ text, error });
    timer.current = setTimeout(() => setState({ text: "", error: false }), ms);
  };
  return [state, show];
}

/** Open while set; a press anywhere outside the menu's element closes it. */
function useMenu() {
  const [menuOpen, setMenuOpen] = useState(false);
  const menuRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!menuOpen) return;
    const onDown = (e: MouseEvent) => {
      if (menuRef.current && !menuRef.current.contains(e.target as Node)) setMenuOpen(false);
    };
    document.addEventListener("mousedown", onDown);
    return () => document.removeEventListener("mousedown", onDown);
  }, [menuOpen]);
  return { menuOpen, setMenuOpen, menuRef };
}

export interface CommunicationLogState {
  filter: LogFilter;
  setFilter: (filter: LogFilter) => void;
  menuOpen: boolean;
  setMenuOpen: Dispatch<SetStateAction<boolean>>;
  /** The export menu's element: a press outside it closes the menu. */
  menuRef: RefObject<HTMLDivElement | null>;
  linesRef: RefObject<HTMLDivElement | null>;
  status: StatusText;
  /** The line just copied, marked for a moment. */
  copied: LogEntry | null;
  /** The entries that pass the filter; the last of them are shown, the others counted as hidden. */
  passing: readonly LogEntry[];
  shown: readonly LogEntry[];
  hidden: number;
  copyLine(entry: LogEntry): void;
  copyAll(): void;
  exportCsv(): void;
}

export function useCommunicationLog(
  entries: readonly LogEntry[],
  onExport?: (fileName: string) => void,
): CommunicationLogState {
  const { saveFile } = useNative();
  const [filter, setFilter] = useState<LogFilter>("all");
  const { menuOpen, setMenuOpen, menuRef } = useMenu();
  const [status, showStatus] = useTimedText();
  const [copied, setCopied] = useState<LogEntry | null>(null);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const linesRef = useRef<HTMLDivElement>(null);

  const passing = useMemo(() => filterLog(entries, filter), [entries, filter]);
  const { shown, hidden } = logWindow(passing);

  useEffect(() => {
    // Only the lines scroll; scrollIntoView would move the page's other scrollers too.
    const el = linesRef.current;
    el?.scrollTo?.({ top: el.scrollHeight, behavior: "smooth" });
  }, [passing.length]);

  useEffect(() => () => clearTimeout(copiedTimer.current), []);

  const copyLine = (entry: LogEntry) => {
    navigator.clipboard
      .writeText(logLineText(entry))
      .then(() => {
        clearTimeout(copiedTimer.current);
        setCopied(entry);
        copiedTimer.current = setTimeout(() => setCopied(null), 800);
      })
      .catch(() => undefined);
  };

  const copyAll = () => {
    setMenuOpen(false);
    navigator.clipboard
      .writeText(passing.map(logLineText).join("\n"))
      .then(() => showStatus("Copied to clipboard", 1500))
      .catch(() => undefined);
  };

  const exportCsv = () => {
    setMenuOpen(false);
    const name = logExportFileName(new Date());
    saveFile(name, "text/csv", logToCsv(passing)).then(
      ({ path }) => {
        showStatus(`Saved: ${path}`, 3000);
        onExport?.(name);
      },
      (e) => showStatus(`Save failed: ${errorText(e)}`, 3000, true),
    );
  };

  return {
    filter,
    setFilter,
    menuOpen,
    setMenuOpen,
    menuRef,
    linesRef,
    status,
    copied,
    passing,
    shown,
    hidden,
    copyLine,
    copyAll,
    exportCsv,
  };
}
