// The wide layout: the control column beside the main area, with splitters between the parts.
import type { TrendStore } from "../trend/TrendStore";
import { TrendChart } from "../trend/TrendChart";
import { ControlSections } from "./ControlSections";
import { AlarmsView, BrowserView, LogView, TagsView } from "./DataViews";
import type { SplitterKind } from "./splitters";
import type { MainWindowState } from "./useMainWindow";

function Splitter({
  kind,
  dragging,
  onStart,
}: {
  kind: SplitterKind;
  dragging: SplitterKind | null;
  onStart: (k: SplitterKind) => (e: React.MouseEvent) => void;
}) {
  const cls = [
    "splitter",
    kind === "left" ? "splitter-col" : "splitter-row",
    dragging === kind ? "dragging" : "",
    dragging ? "" : "idle",
  ]
    .filter(Boolean)
    .join(" ");
  return <div className={cls} data-splitter={kind} onMouseDown={onStart(kind)} />;
}

function TrendPanel({ trend, height }: { trend: TrendStore; height: number }) {
  return (
    <div className="trend-panel" style={{ height }}>
      {trend.hasSeries ? (
        <TrendChart
          series={trend.series.map((s) => ({
            id: s.key,
            name: s.name,
            color: s.color,
            source: s.source,
            points: s.points,
          }))}
          onRemove={trend.remove}
          windowSec={trend.windowSec}
          onWindowChange={trend.setWindowSec}
          pollMs={trend.pollMs}
          onPollMsChange={trend.setPollMs}
          onSourceChange={trend.setSource}
          theme="dark"
        />
      ) : (
        <div className="trend-hint">Click the chart icon on an object to add it to the trend</div>
      )}
    </div>
  );
}

/** While connected: the browser above the live trend, or the alarm panel. */
function ConnectedArea({ main }: { main: MainWindowState }) {
  const { sizes, dragging, start } = main.splitters;
  if (main.view === "alarms") return <AlarmsView main={main} />;
  return (
    <>
      <div className="browser-area">
        <BrowserView main={main} onObjectSelect={main.logSelection} />
      </div>
      <Splitter kind="trend" dragging={dragging} onStart={start} />
      <TrendPanel trend={main.trend} height={sizes.trend} />
    </>
  );
}

/** While not connected: the tags table above the log. */
function IdleArea({ main }: { main: MainWindowState }) {
  const { sizes, dragging, start } = main.splitters;
  return (
    <>
      <div className="tags-area" style={{ height: sizes.table }}>
        <TagsView main={main} />
      </div>
      <Splitter kind="table" dragging={dragging} onStart={start} />
      <div className="log-area">
        <LogView main={main} />
      </div>
    </>
  );
}

export function WideLayout({ main }: { main: MainWindowState }) {
  const { sizes, dragging, start } = main.splitters;
  return (
    <div className="main-row">
      <aside className="control-column" style={{ width: sizes.left, cursor: dragging ? "col-resize" : undefined }}>
        <ControlSections main={main} />
      </aside>
      <Splitter kind="left" dragging={dragging} onStart={start} />
      <main className="main-area" style={{ padding: main.view === "browse" ? 0 : 8 }}>
        {main.store.connected ? <ConnectedArea main={main} /> : <IdleArea main={main} />}
      </main>
    </div>
  );
}
