import { useEffect, useState } from "react";
import { errorText } from "../bridge";
import { useAnswerGuard } from "../bridge/answerGuard";
import { useNative } from "../bridge/native";
import type { DaySchedule, ScheduleData } from "../bridge/types";
import { DialogFrame } from "../widgets/DialogFrame";
import "./schedule.css";
import { sortDays } from "./schedule";

export interface ScheduleDialogProps {
  objectInstance: number;
  onClose: () => void;
}

function Day({ day }: { day: DaySchedule }) {
  return (
    <section className="schedule-day">
      <h3 className="schedule-day-head">
        {day.day_name}
        {day.entries.length === 0 && <span className="schedule-day-empty">(no entries)</span>}
      </h3>
      {day.entries.length > 0 && (
        <table className="schedule-day-table">
          <tbody>
            {day.entries.map((e, i) => (
              <tr key={i}>
                <td className="schedule-time">{e.time}</td>
                <td className="schedule-value">{e.value}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}

function ScheduleView({ schedule }: { schedule: ScheduleData }) {
  const [referencesOpen, setReferencesOpen] = useState(false);
  const start = schedule.effective_period_start;
  const end = schedule.effective_period_end;
  const refs = schedule.object_property_references;
  return (
    <div className="schedule-body">
      <div className="schedule-period">
        {start && end ? (
          <>
            <span className="schedule-muted">Start:</span> {start} <span className="schedule-muted">— End:</span> {end}
          </>
        ) : (
          <span className="schedule-muted">Always active</span>
        )}
      </div>
      {schedule.schedule_default != null && (
        <div className="schedule-default">
          <span className="schedule-muted">Default:</span> {schedule.schedule_default}
        </div>
      )}
      {sortDays(schedule.weekly_schedule).map((d, i) => (
        <Day key={`${d.day_name}-${i}`} day={d} />
      ))}
      {refs.length > 0 && (
        <div>
          <button
            type="button"
            className="schedule-refs-toggle"
            aria-expanded={referencesOpen}
            onClick={() => setReferencesOpen((o) => !o)}
          >
            Property References ({refs.length})
            <span className={referencesOpen ? "schedule-refs-arrow open" : "schedule-refs-arrow"} aria-hidden="true">
              ▼
            </span>
          </button>
          {referencesOpen && (
            <div className="schedule-refs">
              {refs.map((r, i) => (
                <div key={i}>{r}</div>
              ))}
            </div>
          )}
        </div>
      )}
    </div>
  );
}

export function ScheduleDialog({ objectInstance, onClose }: ScheduleDialogProps) {
  const { commands } = useNative();
  const [schedule, setSchedule] = useState<ScheduleData | null>(null);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const answers = useAnswerGuard();

  useEffect(() => {
    const stillCurrent = answers.next();
    setSchedule(null);
    setError(null);
    setLoading(true);
    commands
      .readSchedule(objectInstance)
      .then(
        (s) => {
          if (stillCurrent()) setSchedule(s);
        },
        (e: unknown) => {
          if (stillCurrent()) setError(errorText(e));
        },
      )
      .finally(() => {
        if (stillCurrent()) setLoading(false);
      });
  }, [objectInstance, commands, answers]);

  return (
    <DialogFrame
      label={`Schedule #${objectInstance}`}
      title={`Schedule #${objectInstance}`}
      className="schedule-card"
      titleClassName="trend-dialog-title"
      layer={9999}
      close="cross"
      onClose={onClose}
      testId="dialog-overlay"
    >
      {loading ? (
        <div className="dialog-status">Loading schedule...</div>
      ) : error !== null ? (
        <div className="dialog-status error">{error}</div>
      ) : (
        schedule && <ScheduleView schedule={schedule} />
      )}
    </DialogFrame>
  );
}
