// The frame every modal dialog of the page shares: the dimmed backdrop, the card, its title and
// the way to close it.
import type { FormEvent, MouseEvent, ReactNode } from "react";

export interface DialogFrameProps {
  /** The dialog's name for assistive technology. */
  label: string;
  title: ReactNode;
  /** Beside the title, for instance what the dialog acts on. */
  aside?: ReactNode;
  /** The card's own class, which sizes it. */
  className: string;
  /** The title's own class. */
  titleClassName?: string;
  /** How far above the page the backdrop sits (its z-index). */
  layer?: number;
  /** A "×" beside the title, a full-width "Close" button below the content, or neither where
   *  the content has its own way out. A click on the backdrop closes in every case. */
  close?: "cross" | "button";
  onClose: () => void;
  /** Makes the card a form, sent by its submit button or Enter in a field. */
  onSubmit?: (e: FormEvent) => void;
  /** The backdrop's test id. */
  testId?: string;
  children: ReactNode;
}

const stay = (e: MouseEvent) => e.stopPropagation();

export function DialogFrame({
  label,
  title,
  aside,
  className,
  titleClassName,
  layer = 1000,
  close,
  onClose,
  onSubmit,
  testId,
  children,
}: DialogFrameProps) {
  const card = {
    className: `dialog-card ${className}`,
    role: "dialog",
    "aria-modal": true,
    "aria-label": label,
    onClick: stay,
  } as const;
  const body = (
    <>
      <div className="dialog-head">
        <h2 className={titleClassName ? `dialog-title ${titleClassName}` : "dialog-title"}>{title}</h2>
        {aside}
        {close === "cross" && (
          <button type="button" className="dialog-cross" aria-label="Close" onClick={onClose}>
            ×
          </button>
        )}
      </div>
      {children}
      {close === "button" && (
        <button type="button" className="dialog-close" onClick={onClose}>
          Close
        </button>
      )}
    </>
  );
  return (
    <div className="dialog-backdrop" data-testid={testId} style={{ zIndex: layer }} onClick={onClose}>
      {onSubmit ? (
        <form {...card} onSubmit={onSubmit}>
          {body}
        </form>
      ) : (
        <div {...card}>{body}</div>
      )}
    </div>
  );
}
