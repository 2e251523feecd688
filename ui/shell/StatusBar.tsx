export interface StatusDevice {
  ip: string;
  port: number;
  device_id: number;
}

export interface StatusBarProps {
  connected: boolean;
  error?: string | null;
  device?: StatusDevice | null;
}

export function StatusBar({ connected, error, device }: StatusBarProps) {
  return (
    <footer className="status-bar mono">
      <span className="status-item">
        <span className={connected ? "status-dot connected" : "status-dot"} />
        {connected ? "Connected" : "Disconnected"}
      </span>
      {connected && device && (
        <span className="status-item">
          {device.ip}:{device.port}
        </span>
      )}
      {error && (
        <span className="status-item status-error" role="alert">
          {error}
        </span>
      )}
    </footer>
  );
}
