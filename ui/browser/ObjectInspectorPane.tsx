// The browser's right pane: the Device inspector, or the selected object's properties with the
// button that opens its Trend Log or Schedule dialog.
import { DeviceInspector } from "./DeviceInspector";
import { ObjectTypeIcon } from "./ObjectTypeIcon";
import { PropertyInspector } from "./PropertyInspector";
import { DeviceType, type ObjectBrowserState, type Selection } from "./useObjectBrowser";

export interface DialogOpeners {
  /** Opens the dialog of a Trend Log or a Schedule object, by its instance. */
  onOpenTrendLog?: (instance: number) => void;
  onOpenSchedule?: (instance: number) => void;
}

function openerOf(selection: Selection, { onOpenTrendLog, onOpenSchedule }: DialogOpeners) {
  if (selection.instance == null) return null;
  if (selection.type === "trendLog" && onOpenTrendLog)
    return { label: "Open Trend Log", open: onOpenTrendLog, instance: selection.instance };
  if (selection.type === "schedule" && onOpenSchedule)
    return { label: "Open Schedule", open: onOpenSchedule, instance: selection.instance };
  return null;
}

export function ObjectInspectorPane({ browser, openers }: { browser: ObjectBrowserState; openers: DialogOpeners }) {
  const { selection, loading, properties, detail, write } = browser;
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
        properties={properties}
        loading={loading}
        onWrite={(name, text, valueCase) => void write(name, text, valueCase)}
        units={detail?.units}
        unitsSymbol={detail?.units_symbol}
      />
    </div>
  );
}
