import { LoaderCircle, Pencil } from "lucide-react";
import type { BacnetPropertyEntry } from "../bridge/types";
import { isWritableProperty, objectTypeDisplayName } from "./objectTypes";
import { propertyValueText } from "./propertyText";
import { bacnetValueCase, bacnetValueText, formatPropertyName, type BacnetValueCase } from "./values";

export type WriteAction = (propertyName: string, valueText: string, valueCase: BacnetValueCase) => void;

export interface PropertyInspectorProps {
  objectType: string;
  objectInstance: number;
  properties: readonly BacnetPropertyEntry[];
  loading: boolean;
  onWrite?: WriteAction;
  units?: string | null;
  unitsSymbol?: string | null;
}

export function PropertyInspector({
  objectType,
  objectInstance,
  properties,
  loading,
  onWrite,
  units,
  unitsSymbol,
}: PropertyInspectorProps) {
  const count = properties.length;
  return (
    <div className="property-inspector">
      <div className="property-inspector-head">
        <span className="property-inspector-title">
          {objectTypeDisplayName(objectType)} #{objectInstance}
        </span>
        <span className="property-inspector-count">
          {count}
          {count === 1 ? " property" : " properties"}
        </span>
      </div>
      {loading ? (
        <div className="property-inspector-note">
          <LoaderCircle size={14} className="spinner" aria-hidden="true" />
          Loading properties...
        </div>
      ) : count === 0 ? (
        <div className="property-inspector-note">No properties found</div>
      ) : (
        <table className="property-inspector-table">
          <tbody>
            {properties.map((p, i) => {
              const shown = propertyValueText(p, objectType, { units, unitsSymbol });
              const writable =
                onWrite !== undefined &&
                isWritableProperty(objectType, p.property_name) &&
                typeof p.value === "object" &&
                p.value !== null;
              return (
                <tr
                  key={`${p.property_identifier}-${i}`}
                  className="property-inspector-row"
                  style={{ background: i % 2 === 0 ? "var(--card)" : undefined }}
                >
                  <td className="property-inspector-name">{formatPropertyName(p.property_name)}</td>
                  <td className="property-inspector-value">
                    <span style={shown.color ? { color: shown.color } : undefined}>{shown.text}</span>
                    {writable && (
                      <button
                        type="button"
                        className="property-inspector-edit"
                        title={`Write ${p.property_name}`}
                        onClick={() => onWrite(p.property_name, bacnetValueText(p.value), bacnetValueCase(p.value))}
                      >
                        <Pencil size={11} aria-hidden="true" />
                      </button>
                    )}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </div>
  );
}
