import { orDash } from "./values";

export interface InspectorFieldProps {
  label: string;
  value: unknown;
}

/** One label/value row of a device card; a missing value shows a dash. */
export function InspectorField({ label, value }: InspectorFieldProps) {
  return (
    <div className="inspector-field">
      <span className="inspector-field-label">{label}</span>
      <span className="inspector-field-value">{orDash(value)}</span>
    </div>
  );
}
