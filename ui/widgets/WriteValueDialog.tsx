import { useState, type FormEvent } from "react";
import { DialogFrame } from "./DialogFrame";

export const WriteDataTypes = [
  { value: "int16", label: "Int16" },
  { value: "uint16", label: "UInt16" },
  { value: "int32", label: "Int32" },
  { value: "uint32", label: "UInt32" },
  { value: "float32", label: "Float32" },
  { value: "float64", label: "Float64" },
  { value: "bool", label: "Bool" },
  { value: "string", label: "String" },
] as const;

export type WriteDataType = (typeof WriteDataTypes)[number]["value"];

export interface WriteValueDialogProps {
  address?: string;
  onSubmit: (valueText: string, dataType: WriteDataType) => void;
  onCancel: () => void;
}

export function WriteValueDialog({ address, onSubmit, onCancel }: WriteValueDialogProps) {
  const [value, setValue] = useState("");
  const [dataType, setDataType] = useState<WriteDataType>("float64");
  const isBool = dataType === "bool";
  const empty = value === "";

  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (empty && !isBool) return;
    onSubmit(value, dataType);
  };

  return (
    <DialogFrame
      label="Write value"
      title="Write Value"
      aside={address && <span className="write-dialog-address mono">{address}</span>}
      className="write-dialog"
      onClose={onCancel}
      onSubmit={submit}
    >
      <label className="write-dialog-field">
        <span className="field-label">Type</span>
        <select value={dataType} onChange={(e) => setDataType(e.target.value as WriteDataType)}>
          {WriteDataTypes.map((t) => (
            <option key={t.value} value={t.value}>
              {t.label}
            </option>
          ))}
        </select>
      </label>
      <div className="write-dialog-field">
        <span className="field-label">Value</span>
        {isBool ? (
          <div className="write-dialog-bool">
            {(["false", "true"] as const).map((b) => (
              <button
                key={b}
                type="button"
                className={value === b ? "btn-choice active" : "btn-choice"}
                aria-pressed={value === b}
                onClick={() => setValue(b)}
              >
                {b === "false" ? "False" : "True"}
              </button>
            ))}
          </div>
        ) : (
          <input autoFocus value={value} placeholder="Enter value" onChange={(e) => setValue(e.target.value)} />
        )}
      </div>
      <div className="write-dialog-buttons">
        <button type="button" className="btn-secondary" onClick={onCancel}>
          Cancel
        </button>
        <button type="submit" className="btn-primary" disabled={empty && !isBool} style={{ opacity: empty ? 0.4 : 1 }}>
          Write
        </button>
      </div>
    </DialogFrame>
  );
}
