import type { ReactNode } from "react";
import "./trend.css";

export interface DialogFrameProps {
  /** The dialog's name for assistive technology. */
  label: string;
  title: ReactNode;
  /** The card's widest size in pixels. */
  maxWidth: number;
  onClose: () => void;
  children: ReactNode;
}

/** The overlay and card of the trend-log and schedule dialogs: a click beside the card closes. */
export function DialogFrame({ label, title, maxWidth, onClose, children }: DialogFrameProps) {
  return (
    <div className="trend-dialog-overlay" data-testid="dialog-overlay" onClick={onClose}>
      <div
        className="trend-dialog-card"
        role="dialog"
        aria-modal="true"
        aria-label={label}
        style={{ maxWidth }}
        onClick={(e) => e.stopPropagation()}
      >
        <div className="trend-dialog-head">
          <h2 className="trend-dialog-title">{title}</h2>
          <button type="button" className="trend-dialog-close" aria-label="Close" onClick={onClose}>
            ×
          </button>
        </div>
        {children}
      </div>
    </div>
  );
}
