export interface UpdateBannerProps {
  version: string;
  /** Empty until the user accepts the update, then the flow's progress text. */
  progress: string;
  onUpdate: () => void;
  onLater: () => void;
}

export function UpdateBanner({ version, progress, onUpdate, onLater }: UpdateBannerProps) {
  const busy = progress !== "";
  return (
    <div className="update-banner" role="status" aria-live="polite">
      <span className="update-banner-text">Update available: v{version}</span>
      <button
        type="button"
        className="update-banner-update"
        disabled={busy}
        style={busy ? { opacity: 0.6, cursor: "default" } : undefined}
        onClick={onUpdate}
      >
        {busy ? progress : "Update"}
      </button>
      <button type="button" className="update-banner-later" onClick={onLater}>
        Later
      </button>
    </div>
  );
}
