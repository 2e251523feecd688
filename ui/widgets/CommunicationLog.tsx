import { useEffect, useMemo, useRef, useState } from "react";
import { errorText } from "../bridge";
import { useNative } from "../bridge/native";
import { logExportFileName, logToCsv } from "./csv";
import { filterLog, logLineText, LogDirectionStyle, logWindow, type LogEntry, type LogFilter } from "./log";
import { formatLogTime } from "./time";

export interface CommunicationLogProps {
  entries: readonly LogEntry[];
  onExport?: (fileName: string) => void;
}

const filters: { value: LogFilter; label: string }[] = [
  { value: "all", label: "All" },
  { value: "tx", label: "TX" },
  { value: "rx", label: "RX" },
  { value: "info", label: "Info" },
];

/** A text that clears itself after a while; a newer text restarts the clock. */
function useTimedText(): [{ text: string; error: boolean }, (text: string, ms: number, error?: boolean) => void] {
  const [state, setState] = useState({ text: "", error: false });
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const show = (text: string, ms: number, error = false) => {
    clearTimeout(timer.current);
    setState({ text, error });
    timer.current = setTimeout(() => setState({ text: "", error: false }), ms);
  };
  return [state, show];
}

export function CommunicationLog({ entries, onExport }: CommunicationLogProps) {
  const { saveFile } = useNative();
  const [filter, setFilter] = useState<LogFilter>("all");
  const [menuOpen, setMenuOpen] = useState(false);
  const [status, showStatus] = useTimedText();
  const [copied, setCopied] = useState<LogEntry | null>(null);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const menuRef = useRef<HTMLDivElement>(null);
  const linesRef = useRef<HTMLDivElement>(null);

  const passing = useMemo(() => filterLog(entries, filter), [entries, filter]);
  const { shown, hidden } = logWindow(passing);

  useEffect(() => {
    // Only the lines scroll; scrollIntoView would move the page's other scrollers too.
    const el = linesRef.current;
    el?.scrollTo?.({ top: el.scrollHeight, behavior: "smooth" });
  }, [passing.length]);

  useEffect(() => () => clearTimeout(copiedTimer.current), []);

  useEffect(() => {
    if (!menuOpen) return;
    const onDown = (e: MouseEvent) => {
      if (menuRef.current && !menuRef.current.contains(e.target as Node)) setMenuOpen(false);
    };
    document.addEventListener("mousedown", onDown);
    return () => document.removeEventListener("mousedown", onDown);
  }, [menuOpen]);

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

  return (
    <div className="comm-log">
      <div className="comm-log-head">
        <span className="comm-log-title">Communication Log</span>
        <div className="comm-log-tools">
          {filters.map((f) => (
            <button
              key={f.value}
              type="button"
              className={filter === f.value ? "log-filter active" : "log-filter"}
              aria-pressed={filter === f.value}
              onClick={() => setFilter(f.value)}
            >
              {f.label}
            </button>
          ))}
          <span className={status.error ? "comm-log-status error" : "comm-log-status"} role="status">
            {status.text}
          </span>
          {entries.length > 0 && (
            <div className="comm-log-export" ref={menuRef}>
              <button type="button" className="log-filter" onClick={() => setMenuOpen((o) => !o)}>
                Export
              </button>
              {menuOpen && (
                <div className="comm-log-menu" role="menu">
                  <button type="button" role="menuitem" onClick={copyAll}>
                    Copy All to Clipboard
                  </button>
                  <button type="button" role="menuitem" onClick={exportCsv}>
                    Export to CSV
                  </button>
                </div>
              )}
            </div>
          )}
        </div>
      </div>
      <div className="comm-log-lines" ref={linesRef}>
        {entries.length === 0 ? (
          <div className="comm-log-empty">Communication log will appear here</div>
        ) : passing.length === 0 ? (
          <div className="comm-log-empty">No matching entries</div>
        ) : (
          <>
            {hidden > 0 && <div className="comm-log-hidden">{hidden} older entries hidden</div>}
            {shown.map((e, i) => {
              const style = LogDirectionStyle[e.direction];
              return (
                <div key={hidden + i} className="comm-log-line" title="Click to copy" onClick={() => copyLine(e)}>
                  <span className="comm-log-time">{formatLogTime(e.timestamp)}</span>
                  <span className="comm-log-dir" style={{ color: style.color }}>
                    {style.label}
                  </span>
                  <span className="comm-log-msg">{e.message}</span>
                  {copied === e && <span className="comm-log-copied">Copied</span>}
                </div>
              );
            })}
          </>
        )}
      </div>
    </div>
  );
}
