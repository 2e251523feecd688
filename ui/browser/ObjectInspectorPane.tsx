// The browser's right pane: the Device inspector, or the selected object's properties with the
// button that opens its Trend Log or Schedule dialog.
import type { BacnetPropertyEntry } from "../bridge/types";
import { DeviceInspector } from "./DeviceInspector";
import { DeviceType, type ObjectBrowserState, type Selection } from "./objectBrowserState";
import { ObjectTypeIcon } from "./ObjectTypeIcon";
import { PropertyInspector } from "./PropertyInspector";
import type { ObjectBrowserActions } from "./useObjectBrowser";

export interface DialogOpeners {
  /** Opens the dialog of a Trend Log or a Schedule object, by its instance. */
  onOpenTrendLog?: (instance: number) => void;
  onOpenSchedule?: (instance: number) => void;
}

export type ObjectInspectorPaneProps = Pick<ObjectBrowserState, "selection" | "loading" | "detail"> &
  Pick<ObjectBrowserActions, "write"> &
  DialogOpeners;

const noProperties: BacnetPropertyEntry[] = [];

function openerOf(selection: Selection, { onOpenTrendLog, onOpenSchedule }: DialogOpeners) {
  if (selection.instance == null) return null;
  if (selection.type === "trendLog" && onOpenTrendLog)
    return { label: "Open Trend Log", open: onOpenTrendLog, instance: selection.instance };
  if (selection.type === "schedule" && onOpenSchedule)
    return { label: "Open Schedule", open: onOpenSchedule, instance: selection.instance };
  return null;
}

export function ObjectInspectorPane({ selection, loading, detail, write, ...openers }: ObjectInspectorPaneProps) {
  if (selection === null) {
    return (
      <div className="object-inspector-pane">
        <div className="browser-empty">
          <ObjectTypeIcon type={DeviceType} size={20} />
          Select an object to inspect
        </div>
      </div>
    );
  }
  if (selection.type === DeviceType) {
    return (
      <div className="object-inspector-pane">
        <DeviceInspector loading={loading} />
      </div>
    );
  }
  const opener = openerOf(selection, openers);
  return (
    <div className="object-inspector-pane">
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
        properties={detail ? detail.properties : noProperties}
        loading={loading}
        onWrite={(name, text, valueCase) => void write(name, text, valueCase)}
        units={detail?.units}
        unitsSymbol={detail?.units_symbol}
      />
    </div>
  );
}
