import { Info, LogOut } from "lucide-react";

export interface TitleBarProps {
  title: string;
  connected: boolean;
  onDisconnect: () => void;
  onInfo: () => void;
}

export function TitleBar({ title, connected, onDisconnect, onInfo }: TitleBarProps) {
  return (
    <header className="title-bar">
      <span className="title-bar-title">{title}</span>
      <div className="title-bar-buttons">
        {connected && (
          <button type="button" className="title-bar-disconnect" aria-label="Disconnect" onClick={onDisconnect}>
            <LogOut size={13} />
            Disconnect
          </button>
        )}
        <button type="button" className="title-bar-info" aria-label="Info" onClick={onInfo}>
          <Info size={14} />
        </button>
      </div>
    </header>
  );
}
