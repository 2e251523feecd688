// Placeholder; the schedule dialog replaces it.
export interface ScheduleDialogProps {
  objectInstance: number;
  onClose: () => void;
}

export function ScheduleDialog({ onClose }: ScheduleDialogProps) {
  return (
    <div className="modal-backdrop" onClick={onClose}>
      <div className="placeholder-view">Schedule</div>
    </div>
  );
}
