export interface AboutDialogProps {
  onClose: () => void;
}

export function AboutDialog({ onClose }: AboutDialogProps) {
  return (
    <div className="modal-backdrop about-backdrop" data-testid="about-backdrop" onClick={onClose}>
      <div
        className="about-card"
        role="dialog"
        aria-modal="true"
        aria-label="About Telvane"
        onClick={(e) => e.stopPropagation()}
      >
        <h2 className="about-title">Telvane</h2>
        <p className="about-text">
          Discover, monitor, and control BACnet/IP devices.
          <br />
          <br />
          Browse objects, read and write properties, subscribe to COV notifications, view trend logs, and manage
          schedules across your building automation network.
          <br />
          <br />
          <span className="about-muted">Part of the </span>
          <strong className="about-suite">Ambrel</strong>
          <span className="about-muted"> suite by </span>
          <strong className="about-maker">Quorrelight</strong>
        </p>
        <button type="button" className="about-close" onClick={onClose}>
          Close
        </button>
      </div>
    </div>
  );
}
