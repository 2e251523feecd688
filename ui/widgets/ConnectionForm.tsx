import { useEffect, useState, type FormEvent } from "react";
import { X } from "lucide-react";

export type FieldValue = string | number;
export type FormValues = Record<string, FieldValue>;

export interface ConnectionField {
  name: string;
  label: string;
  type: "text" | "number";
  default?: FieldValue;
}

export interface ConnectionFormProps {
  fields: readonly ConnectionField[];
  onSubmit: (values: FormValues) => void;
  onDisconnect: () => void;
  onCancel: () => void;
  connected?: boolean;
  loading?: boolean;
  initialValues?: FormValues;
}

export function defaultValues(fields: readonly ConnectionField[]): FormValues {
  const values: FormValues = {};
  for (const f of fields) values[f.name] = f.default ?? (f.type === "number" ? 0 : "");
  return values;
}

/** A number field stores Number(text): empty gives 0, anything unreadable NaN. */
export function fieldValue(type: ConnectionField["type"], text: string): FieldValue {
  return type === "number" ? Number(text) : text;
}

function toTexts(values: FormValues): Record<string, string> {
  const texts: Record<string, string> = {};
  for (const [k, v] of Object.entries(values)) texts[k] = typeof v === "number" && Number.isNaN(v) ? "" : String(v);
  return texts;
}

export function ConnectionForm({
  fields,
  onSubmit,
  onDisconnect,
  onCancel,
  connected = false,
  loading = false,
  initialValues,
}: ConnectionFormProps) {
  // The inputs keep what was typed; the values are what that text stores.
  const [texts, setTexts] = useState<Record<string, string>>(() => toTexts(initialValues ?? defaultValues(fields)));

  useEffect(() => {
    if (initialValues) setTexts(toTexts(initialValues));
  }, [initialValues]);

  const submit = (e: FormEvent) => {
    e.preventDefault();
    const values: FormValues = {};
    for (const f of fields) values[f.name] = fieldValue(f.type, texts[f.name] ?? "");
    onSubmit(values);
  };

  return (
    <form className="connection-form" onSubmit={submit}>
      {fields.map((f) => (
        <label key={f.name} className="connection-field">
          <span className="field-label">{f.label}</span>
          <input
            type={f.type}
            name={f.name}
            className={f.type === "number" ? "mono" : undefined}
            value={texts[f.name] ?? ""}
            disabled={connected}
            onChange={(e) => {
              const v = e.target.value;
              setTexts((old) => ({ ...old, [f.name]: v }));
            }}
          />
        </label>
      ))}
      <div className="connection-form-buttons">
        {connected ? (
          <button type="button" className="btn-form btn-disconnect" onClick={onDisconnect}>
            Disconnect
          </button>
        ) : loading ? (
          <div className="connection-form-loading">
            <button type="button" className="btn-form btn-connecting" disabled>
              Connecting…
            </button>
            <button type="button" className="btn-form btn-cancel" aria-label="Cancel connection" onClick={onCancel}>
              <X size={14} />
            </button>
          </div>
        ) : (
          <button type="submit" className="btn-form btn-connect">
            Connect
          </button>
        )}
      </div>
    </form>
  );
}
