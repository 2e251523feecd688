// Placeholder; the trend-log dialog replaces it.
export interface TrendLogDialogProps {
  objectInstance: number;
  onClose: () => void;
}

export function TrendLogDialog({ onClose }: TrendLogDialogProps) {
  return (
    <div className="modal-backdrop" onClick={onClose}>
      <div className="placeholder-view">Trend log</div>
    </div>
  );
}
