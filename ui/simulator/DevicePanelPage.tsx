// Placeholder; the device control panel replaces it.
export function DevicePanelPage() {
  return <div className="device-panel-page">Waiting for simulator…</div>;
}
