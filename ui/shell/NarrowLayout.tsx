// The narrow layout: one tab at a time (the controls, the data or the log) over a tab bar.
import { ControlSections } from "./ControlSections";
import { AlarmsView, BrowserView, LogView, TagsView } from "./DataViews";
import type { MainWindowState, Tab } from "./useMainWindow";

const tabs: { value: Tab; label: string }[] = [
  { value: "connect", label: "Connect" },
  { value: "data", label: "Data" },
  { value: "log", label: "Log" },
];

function DataTab({ main }: { main: MainWindowState }) {
  if (!main.store.connected) return <TagsView main={main} />;
  return main.view === "alarms" ? <AlarmsView main={main} /> : <BrowserView main={main} />;
}

export function NarrowLayout({ main }: { main: MainWindowState }) {
  const { tab, setTab } = main;
  return (
    <>
      <div className="narrow-content">
        {tab === "connect" && (
          <div className="narrow-sections">
            <ControlSections main={main} />
          </div>
        )}
        {tab === "data" && <DataTab main={main} />}
        {tab === "log" && (
          <div className="narrow-log">
            <LogView main={main} />
          </div>
        )}
      </div>
      <nav className="tab-bar" role="tablist">
        {tabs.map((t) => (
          <button
            key={t.value}
            type="button"
            role="tab"
            aria-selected={tab === t.value}
            className={tab === t.value ? "tab active" : "tab"}
            onClick={() => setTab(t.value)}
          >
            {t.label}
          </button>
        ))}
      </nav>
    </>
  );
}
