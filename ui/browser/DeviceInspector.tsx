import { useEffect, useState, type ReactNode } from "react";
import { errorText } from "../bridge";
import { useAnswerGuard } from "../bridge/answerGuard";
import { useNative } from "../bridge/native";
import type { DeviceInspection } from "../bridge/types";
import { InspectorField } from "./InspectorField";
import { Dash, orDash } from "./values";

export interface DeviceInspectorProps {
  loading: boolean;
}

type Answer = { ok: true; inspection: DeviceInspection } | { ok: false; error: string };

function Card({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="device-card">
      <h4 className="device-card-title">{title}</h4>
      {children}
    </section>
  );
}

function vendorText(d: DeviceInspection): string {
  return d.vendor_name ? `${d.vendor_name} (${orDash(d.vendor_id)})` : Dash;
}

function protocolText(d: DeviceInspection): string {
  return d.protocol_version != null && d.protocol_revision != null
    ? `${d.protocol_version}.${d.protocol_revision}`
    : Dash;
}

function msText(n: number | null | undefined): string | null {
  return n == null ? null : `${n} ms`;
}

export function DeviceInspector({ loading }: DeviceInspectorProps) {
  const { commands } = useNative();
  const answers = useAnswerGuard();
  const [answer, setAnswer] = useState<Answer | null>(null);

  // One read each time the inspector is shown; an answer after it has gone is dropped.
  useEffect(() => {
    const stillCurrent = answers.next();
    commands.inspectDevice().then(
      (inspection) => stillCurrent() && setAnswer({ ok: true, inspection }),
      (e: unknown) => stillCurrent() && setAnswer({ ok: false, error: errorText(e) }),
    );
  }, [answers, commands]);

  if (answer && !answer.ok) {
    return (
      <div className="device-inspector">
        <section className="device-card">
          <div className="device-inspector-failed">Inspection failed: {answer.error}</div>
        </section>
      </div>
    );
  }
  if (!answer || loading) return <div className="device-inspector-pending">Inspecting device…</div>;

  const d = answer.inspection;
  return (
    <div className="device-inspector">
      <Card title="Identity">
        <div className="device-card-heading">{orDash(d.object_name)}</div>
        <InspectorField label="Vendor" value={vendorText(d)} />
        <InspectorField label="Model" value={d.model_name} />
        <InspectorField label="Firmware" value={d.firmware_revision} />
        <InspectorField label="App Software" value={d.application_software_version} />
      </Card>
      <Card title="Protocol">
        <InspectorField label="Protocol" value={protocolText(d)} />
        <InspectorField label="Max APDU" value={d.max_apdu_length} />
        <InspectorField label="Segmentation" value={d.segmentation_supported} />
        <InspectorField label="APDU Timeout" value={msText(d.apdu_timeout)} />
        <InspectorField label="Retries" value={d.number_of_apdu_retries} />
        <InspectorField label="Services" value={d.services_supported} />
        <InspectorField label="Object Types" value={d.object_types_supported} />
      </Card>
      <Card title="Status">
        <InspectorField label="Description" value={d.description} />
        <InspectorField label="Location" value={d.location} />
        <InspectorField label="System Status" value={d.system_status} />
        <InspectorField label="Object Count" value={d.object_count} />
        <InspectorField label="Local Time" value={d.local_time} />
        <InspectorField label="Local Date" value={d.local_date} />
        <InspectorField label="Database Rev" value={d.database_revision} />
      </Card>
    </div>
  );
}
