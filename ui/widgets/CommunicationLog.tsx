import { LogDirectionStyle, type LogEntry, type LogFilter } from "./log";
import { formatLogTime } from "./time";
import { useCommunicationLog, type CommunicationLogState } from "./useCommunicationLog";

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

type ExportMenuProps = Pick<CommunicationLogState, "menuRef" | "menuOpen" | "setMenuOpen" | "copyAll" | "exportCsv">;

type ToolsProps = ExportMenuProps &
  Pick<CommunicationLogState, "filter" | "setFilter" | "status"> & { hasEntries: boolean };

type LinesProps = Pick<CommunicationLogState, "passing" | "shown" | "hidden" | "copied" | "copyLine"> & {
  hasEntries: boolean;
};

function ExportMenu({ menuRef, menuOpen, setMenuOpen, copyAll, exportCsv }: ExportMenuProps) {
  return (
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
  );
}

function LogTools({ filter, setFilter, status, hasEntries, ...menu }: ToolsProps) {
  return (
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
      {hasEntries && <ExportMenu {...menu} />}
    </div>
  );
}

function LogLine({ entry, copied, onCopy }: { entry: LogEntry; copied: boolean; onCopy: () => void }) {
  const style = LogDirectionStyle[entry.direction];
  return (
    <div className="comm-log-line" title="Click to copy" onClick={onCopy}>
      <span className="comm-log-time">{formatLogTime(entry.timestamp)}</span>
      <span className="comm-log-dir" style={{ color: style.color }}>
        {style.label}
      </span>
      <span className="comm-log-msg">{entry.message}</span>
      {copied && <span className="comm-log-copied">Copied</span>}
    </div>
  );
}

function LogLines({ passing, shown, hidden, copied, copyLine, hasEntries }: LinesProps) {
  if (!hasEntries) return <div className="comm-log-empty">Communication log will appear here</div>;
  if (passing.length === 0) return <div className="comm-log-empty">No matching entries</div>;
  return (
    <>
      {hidden > 0 && <div className="comm-log-hidden">{hidden} older entries hidden</div>}
      {shown.map((e, i) => (
        <LogLine key={hidden + i} entry={e} copied={copied === e} onCopy={() => copyLine(e)} />
      ))}
    </>
  );
}

export function CommunicationLog({ entries, onExport }: CommunicationLogProps) {
  const log = useCommunicationLog(entries, onExport);
  const hasEntries = entries.length > 0;
  return (
    <div className="comm-log">
      <div className="comm-log-head">
        <span className="comm-log-title">Communication Log</span>
        <LogTools {...log} hasEntries={hasEntries} />
      </div>
      <div className="comm-log-lines" ref={log.linesRef}>
        <LogLines {...log} hasEntries={hasEntries} />
      </div>
    </div>
  );
}
