import { DialogFrame } from "../widgets/DialogFrame";

export interface AboutDialogProps {
  onClose: () => void;
}

export function AboutDialog({ onClose }: AboutDialogProps) {
  return (
    <DialogFrame
      label="About Telvane"
      title="Telvane"
      className="about-card"
      close="button"
      onClose={onClose}
      testId="about-backdrop"
    >
      <p className="about-text">
        Discover, monitor, and control BACnet/IP devices.
        <br />
        <br />
        Browse objects, read and write properties, subscribe to COV notifications, view trend logs, and manage schedules
        across your building automation network.
        <br />
        <br />
        <span className="about-muted">Part of the </span>
        <strong className="about-suite">Ambrel</strong>
        <span className="about-muted"> suite by </span>
        <strong className="about-maker">Quorrelight</strong>
      </p>
    </DialogFrame>
  );
}
