// Placeholder; the alarm panel replaces it.
export interface AlarmPanelProps {
  connected: boolean;
}

export function AlarmPanel(_props: AlarmPanelProps) {
  return <div className="placeholder-view">Alarms</div>;
}
