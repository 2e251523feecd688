import {
  Activity,
  Bell,
  Box,
  Calendar,
  CalendarClock,
  ChartLine,
  Gauge,
  ListTree,
  Server,
  ToggleLeft,
  type LucideIcon,
} from "lucide-react";
import { objectTypeIconKind, type ObjectTypeIconKind } from "./objectTypes";

const icons: Record<ObjectTypeIconKind, LucideIcon> = {
  gauge: Gauge,
  activity: Activity,
  toggle: ToggleLeft,
  listTree: ListTree,
  server: Server,
  lineChart: ChartLine,
  calendarClock: CalendarClock,
  calendar: Calendar,
  bell: Bell,
  box: Box,
};

export interface ObjectTypeIconProps {
  type: string;
  size?: number;
  className?: string;
}

export function ObjectTypeIcon({ type, size = 14, className }: ObjectTypeIconProps) {
  const kind = objectTypeIconKind(type);
  const Icon = icons[kind];
  return <Icon size={size} className={className} style={{ flexShrink: 0 }} data-icon={kind} aria-hidden="true" />;
}
