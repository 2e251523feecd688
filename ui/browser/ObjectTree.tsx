// The browser's left pane: the Browse and Inspect Device buttons and the objects grouped by type.
import { ChartLine, ChevronDown, ChevronRight, Server } from "lucide-react";
import type { KeyboardEvent } from "react";
import type { BacnetObjectInfo } from "../bridge/types";
import { objectTypeDisplayName } from "./objectTypes";
import { ObjectTypeIcon } from "./ObjectTypeIcon";
import { DeviceType, type ObjectBrowserState, type Selection } from "./objectBrowserState";
import { groupObjects, objectLabel, seriesKey, type ObjectGroup as Group, type TrendObject } from "./tree";
import type { ObjectBrowserActions } from "./useObjectBrowser";

/** What a row needs of the browser around it. */
export interface ObjectRowHost {
  trendKeys: ReadonlySet<string>;
  onToggleTrend?: (obj: TrendObject, name: string) => void;
  selection: Selection | null;
  select: (o: BacnetObjectInfo) => Promise<void>;
}

function onActivateKey(action: () => void) {
  return (e: KeyboardEvent) => {
    if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      action();
    }
  };
}

function ObjectRow({ o, host }: { o: BacnetObjectInfo; host: ObjectRowHost }) {
  const { trendKeys, onToggleTrend, selection, select } = host;
  const selected = selection?.type === o.object_type && selection.instance === o.object_instance;
  const label = objectLabel(o);
  const key = seriesKey(o.object_type, o.object_instance);
  const trending = trendKeys.has(key);
  return (
    <div
      className={selected ? "object-row selected" : "object-row"}
      role="treeitem"
      aria-selected={selected}
      tabIndex={0}
      data-key={key}
      onClick={() => void select(o)}
      onKeyDown={onActivateKey(() => void select(o))}
    >
      <ObjectTypeIcon type={o.object_type} size={12} />
      <span className="object-row-label">{label}</span>
      <span className="object-row-instance">{o.object_instance}</span>
      {onToggleTrend && (
        <button
          type="button"
          className={trending ? "trend-toggle on" : "trend-toggle"}
          title={trending ? "Remove from trend" : "Add to trend"}
          aria-pressed={trending}
          onClick={(e) => {
            e.stopPropagation();
            onToggleTrend({ type: o.object_type, instance: o.object_instance }, label);
          }}
          onKeyDown={(e) => e.stopPropagation()}
        >
          <ChartLine size={11} aria-hidden="true" />
        </button>
      )}
    </div>
  );
}

function ObjectGroup({
  group,
  open,
  onToggle,
  host,
}: {
  group: Group;
  open: boolean;
  onToggle: () => void;
  host: ObjectRowHost;
}) {
  return (
    <div className="object-group">
      <div
        className="object-group-head"
        role="treeitem"
        aria-expanded={open}
        tabIndex={0}
        onClick={onToggle}
        onKeyDown={onActivateKey(onToggle)}
      >
        {open ? <ChevronDown size={12} aria-hidden="true" /> : <ChevronRight size={12} aria-hidden="true" />}
        <ObjectTypeIcon type={group.type} />
        <span className="object-group-name">{objectTypeDisplayName(group.type)}</span>
        <span className="object-group-count">{group.objects.length}</span>
      </div>
      {open &&
        group.objects.map((o) => <ObjectRow key={seriesKey(o.object_type, o.object_instance)} o={o} host={host} />)}
    </div>
  );
}

export type ObjectTreeProps = Pick<ObjectBrowserState, "objects" | "browsing" | "error" | "expanded"> &
  Pick<ObjectBrowserActions, "browse" | "inspectDevice" | "toggleGroup"> &
  ObjectRowHost;

export function ObjectTree(props: ObjectTreeProps) {
  const { objects, browsing, error, selection, expanded, browse, inspectDevice, toggleGroup } = props;
  const { trendKeys, onToggleTrend, select } = props;
  const host: ObjectRowHost = { trendKeys, onToggleTrend, selection, select };
  return (
    <div className="object-tree">
      <div className="object-tree-head">
        <div className="object-tree-title">Objects</div>
        <button type="button" className="object-tree-browse" disabled={browsing} onClick={() => void browse()}>
          {browsing ? "Browsing…" : "Browse Objects"}
        </button>
        <button
          type="button"
          className={selection?.type === DeviceType ? "object-tree-device selected" : "object-tree-device"}
          onClick={inspectDevice}
        >
          <Server size={12} aria-hidden="true" />
          Inspect Device
        </button>
      </div>
      {error && (
        <div className="object-tree-error" role="alert">
          {error}
        </div>
      )}
      {objects.length === 0 && !browsing && !error && (
        <div className="browser-empty">
          <ObjectTypeIcon type={DeviceType} size={20} />
          No objects loaded
        </div>
      )}
      <div className="object-tree-groups" role="tree">
        {groupObjects(objects).map((g) => (
          <ObjectGroup
            key={g.type}
            group={g}
            open={expanded.has(g.type)}
            onToggle={() => toggleGroup(g.type)}
            host={host}
          />
        ))}
      </div>
    </div>
  );
}
