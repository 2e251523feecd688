// The wide layout: the control column beside the main area, with splitters between the parts.
import type { ReactNode } from "react";
import type { LayoutParts } from "./layoutParts";
import type { SplitterKind, Splitters } from "./splitters";

export type WideLayoutProps = LayoutParts &
  Pick<Splitters, "sizes" | "dragging" | "start"> & {
    /** The trend panel under the object browser. */
    trend: ReactNode;
  };

function Splitter({
  kind,
  dragging,
  onStart,
}: {
  kind: SplitterKind;
  dragging: SplitterKind | null;
  onStart: Splitters["start"];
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

/** While connected: the browser above the live trend, or the alarm panel. */
function ConnectedArea({
  view,
  browser,
  alarms,
  trend,
  dragging,
  start,
}: Pick<WideLayoutProps, "view" | "browser" | "alarms" | "trend" | "dragging" | "start">) {
  if (view === "alarms") return alarms;
  return (
    <>
      <div className="browser-area">{browser}</div>
      <Splitter kind="trend" dragging={dragging} onStart={start} />
      {trend}
    </>
  );
}

/** While not connected: the tags table above the log. */
function IdleArea({
  tags,
  log,
  sizes,
  dragging,
  start,
}: Pick<WideLayoutProps, "tags" | "log" | "sizes" | "dragging" | "start">) {
  return (
    <>
      <div className="tags-area" style={{ height: sizes.table }}>
        {tags}
      </div>
      <Splitter kind="table" dragging={dragging} onStart={start} />
      <div className="log-area">{log}</div>
    </>
  );
}

export function WideLayout(props: WideLayoutProps) {
  const { sizes, dragging, start } = props;
  return (
    <div className="main-row">
      <aside className="control-column" style={{ width: sizes.left, cursor: dragging ? "col-resize" : undefined }}>
        {props.controls}
      </aside>
      <Splitter kind="left" dragging={dragging} onStart={start} />
      <main className="main-area" style={{ padding: props.view === "browse" ? 0 : 8 }}>
        {props.connected ? <ConnectedArea {...props} /> : <IdleArea {...props} />}
      </main>
    </div>
  );
}
