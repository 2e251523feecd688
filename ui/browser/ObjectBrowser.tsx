import { ChartLine, ChevronDown, ChevronRight, Server } from "lucide-react";
import { useState, type KeyboardEvent } from "react";
import { errorText } from "../bridge";
import { useAnswerGuard } from "../bridge/answerGuard";
import { useNative } from "../bridge/native";
import type { BacnetObjectDetail, BacnetObjectInfo, BacnetPropertyEntry } from "../bridge/types";
import "./browser.css";
import { DeviceInspector } from "./DeviceInspector";
import { objectTypeDisplayName } from "./objectTypes";
import { ObjectTypeIcon } from "./ObjectTypeIcon";
import { PropertyInspector } from "./PropertyInspector";
import { groupObjects, objectLabel, seriesKey } from "./tree";
import { writeNumber, type BacnetValueCase } from "./values";

/** An object as the live trend keys it. */
export interface TrendObject {
  type: string;
  instance: number;
}

export interface ObjectBrowserProps {
  onObjectSelect?: (object: BacnetObjectInfo) => void;
  trendKeys: ReadonlySet<string>;
  onToggleTrend?: (obj: TrendObject, name: string) => void;
  /** Opens the dialog of a Trend Log or a Schedule object, by its instance. */
  onOpenTrendLog?: (instance: number) => void;
  onOpenSchedule?: (instance: number) => void;
}

/** The selected object; the Device inspector's selection has no instance of its own. */
interface Selection {
  type: string;
  instance: number | null;
}

const DeviceType = "device";

function onActivateKey(action: () => void) {
  return (e: KeyboardEvent) => {
    if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      action();
    }
  };
}

export function ObjectBrowser({ onObjectSelect, trendKeys, onToggleTrend, onOpenTrendLog, onOpenSchedule }: ObjectBrowserProps) {
  const [objects, setObjects] = useState<BacnetObjectInfo[]>([]);
  const [browsing, setBrowsing] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [selection, setSelection] = useState<Selection | null>(null);
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
  const [properties, setProperties] = useState<BacnetPropertyEntry[]>([]);
  const [detail, setDetail] = useState<BacnetObjectDetail | null>(null);
  const [loading, setLoading] = useState(false);
  const { commands } = useNative();
  // Each selection and each browse starts a round; answers for an older one are not shown.
  const answers = useAnswerGuard();

  const storeDetail = (answer: BacnetObjectDetail | null) => {
    setDetail(answer);
    setProperties(answer ? answer.properties : []);
  };

  const browse = async () => {
    answers.next();
    setBrowsing(true);
    setError(null);
    setObjects([]);
    setSelection(null);
    storeDetail(null);
    setLoading(false);
    try {
      setObjects(await commands.browseObjects());
    } catch (e) {
      setError(errorText(e));
    }
    setBrowsing(false);
  };

  const toggleGroup = (type: string) => {
    setExpanded((set) => {
      const next = new Set(set);
      if (!next.delete(type)) next.add(type);
      return next;
    });
  };

  const select = async (o: BacnetObjectInfo) => {
    const stillCurrent = answers.next();
    setSelection({ type: o.object_type, instance: o.object_instance });
    setLoading(true);
    storeDetail(null);
    let answer: BacnetObjectDetail | null = null;
    try {
      answer = await commands.readObjectProperties(o.object_type, o.object_instance);
    } catch {
      // A failed read shows no properties and no message.
    }
    if (stillCurrent()) {
      storeDetail(answer);
      setLoading(false);
    }
    onObjectSelect?.(o);
  };

  const inspectDevice = () => {
    answers.next();
    setSelection({ type: DeviceType, instance: null });
    setLoading(false);
    storeDetail(null);
  };

  const write = async (propertyName: string, valueText: string, valueCase: BacnetValueCase) => {
    if (!selection || selection.instance === null) return;
    const value = writeNumber(valueText, valueCase);
    if (Number.isNaN(value)) return;
    const { type, instance } = selection;
    const stillCurrent = answers.current();
    try {
      await commands.writeTag({ name: propertyName, object_type: type, object_instance: instance, property: propertyName }, { Float64: value });
      const answer = await commands.readObjectProperties(type, instance);
      if (stillCurrent()) storeDetail(answer);
    } catch (e) {
      setError(errorText(e));
    }
  };

  const groups = groupObjects(objects);
  const opener =
    selection?.instance == null
      ? null
      : selection.type === "trendLog" && onOpenTrendLog
        ? { label: "Open Trend Log", open: onOpenTrendLog, instance: selection.instance }
        : selection.type === "schedule" && onOpenSchedule
          ? { label: "Open Schedule", open: onOpenSchedule, instance: selection.instance }
          : null;
  const isSelected = (o: BacnetObjectInfo) => selection?.type === o.object_type && selection.instance === o.object_instance;

  return (
    <div className="object-browser">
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
          {groups.map((g) => {
            const open = expanded.has(g.type);
            return (
              <div key={g.type} className="object-group">
                <div
                  className="object-group-head"
                  role="treeitem"
                  aria-expanded={open}
                  tabIndex={0}
                  onClick={() => toggleGroup(g.type)}
                  onKeyDown={onActivateKey(() => toggleGroup(g.type))}
                >
                  {open ? <ChevronDown size={12} aria-hidden="true" /> : <ChevronRight size={12} aria-hidden="true" />}
                  <ObjectTypeIcon type={g.type} />
                  <span className="object-group-name">{objectTypeDisplayName(g.type)}</span>
                  <span className="object-group-count">{g.objects.length}</span>
                </div>
                {open &&
                  g.objects.map((o) => {
                    const label = objectLabel(o);
                    const key = seriesKey(o.object_type, o.object_instance);
                    const trending = trendKeys.has(key);
                    return (
                      <div
                        key={key}
                        className={isSelected(o) ? "object-row selected" : "object-row"}
                        role="treeitem"
                        aria-selected={isSelected(o)}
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
                  })}
              </div>
            );
          })}
        </div>
      </div>
      <div className="object-inspector-pane">
        {selection === null ? (
          <div className="browser-empty">
            <ObjectTypeIcon type={DeviceType} size={20} />
            Select an object to inspect
          </div>
        ) : selection.type === DeviceType ? (
          <DeviceInspector loading={loading} />
        ) : (
          <>
            {opener && (
              <div className="object-inspector-actions">
                <button type="button" className="object-inspector-open" onClick={() => opener.open(opener.instance)}>
                  <ObjectTypeIcon type={selection.type} size={12} />
                  {opener.label}
                </button>
              </div>
            )}
            <PropertyInspector
              objectType={selection.type}
              objectInstance={selection.instance ?? 0}
              properties={properties}
              loading={loading}
              onWrite={(name, text, valueCase) => void write(name, text, valueCase)}
              units={detail?.units}
              unitsSymbol={detail?.units_symbol}
            />
          </>
        )}
      </div>
    </div>
  );
}
