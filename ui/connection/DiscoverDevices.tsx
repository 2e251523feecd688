export interface DiscoverDevicesButtonProps {
  onDiscover: () => void;
}

export function DiscoverDevicesButton({ onDiscover }: DiscoverDevicesButtonProps) {
  return (
    <button type="button" className="btn-column" onClick={onDiscover}>
      Discover Devices
    </button>
  );
}
