// The views a connection shows, and the dialogs they open: one chunk, fetched as a connection is
// asked for (lazyViews.tsx).
export { AlarmPanel } from "../alarms/AlarmPanel";
export { ObjectBrowser } from "../browser/ObjectBrowser";
export { ScheduleDialog } from "../schedule/ScheduleDialog";
export { TrendChart } from "../trend/TrendChart";
export { TrendLogDialog } from "../trend/TrendLogDialog";
