// The narrow layout: one tab at a time (the controls, the data or the log) over a tab bar.
import type { LayoutParts } from "./layoutParts";
import type { Tab } from "./mainWindowState";

export type NarrowLayoutProps = LayoutParts & {
  tab: Tab;
  onTabChange: (tab: Tab) => void;
};

const tabs: { value: Tab; label: string }[] = [
  { value: "connect", label: "Connect" },
  { value: "data", label: "Data" },
  { value: "log", label: "Log" },
];

function DataTab({ connected, view, tags, alarms, browser }: Omit<LayoutParts, "controls" | "log">) {
  if (!connected) return tags;
  return view === "alarms" ? alarms : browser;
}

export function NarrowLayout(props: NarrowLayoutProps) {
  const { tab, onTabChange } = props;
  return (
    <>
      <div className="narrow-content">
        {tab === "connect" && <div className="narrow-sections">{props.controls}</div>}
        {tab === "data" && <DataTab {...props} />}
        {tab === "log" && <div className="narrow-log">{props.log}</div>}
      </div>
      <nav className="tab-bar" role="tablist">
        {tabs.map((t) => (
          <button
            key={t.value}
            type="button"
            role="tab"
            aria-selected={tab === t.value}
            className={tab === t.value ? "tab active" : "tab"}
            onClick={() => onTabChange(t.value)}
          >
            {t.label}
          </button>
        ))}
      </nav>
    </>
  );
}
