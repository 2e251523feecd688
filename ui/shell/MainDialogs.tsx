// The main window's dialogs, each drawn while its state is set; all but the tags table's write
// dialog load on first use (lazyViews.tsx).
import type { Discovery } from "../connection/discovery";
import { WriteValueDialog, type WriteDataType } from "../widgets/WriteValueDialog";
import { AboutDialog, DiscoveredDevicesDialog, ScheduleDialog, TrendLogDialog } from "./lazyViews";
import type { MainDialog, MainWindowState } from "./mainWindowState";

export type MainDialogsProps = Pick<
  MainWindowState,
  "writeTarget" | "trendLogInstance" | "scheduleInstance" | "aboutOpen"
> & {
  discovery: Pick<Discovery, "open" | "devices" | "scanning" | "connectingInstance" | "connectDevice" | "close">;
  /** Writes from the tags table; the write dialog closes itself once the write has ended. */
  onWrite: (target: string, valueText: string, dataType: WriteDataType) => void;
  onClose: (dialog: MainDialog) => void;
};

export function MainDialogs({
  writeTarget,
  trendLogInstance,
  scheduleInstance,
  aboutOpen,
  discovery,
  onWrite,
  onClose,
}: MainDialogsProps) {
  return (
    <>
      {writeTarget !== null && (
        <WriteValueDialog
          address={writeTarget}
          onCancel={() => onClose("write")}
          onSubmit={(valueText, dataType) => onWrite(writeTarget, valueText, dataType)}
        />
      )}
      {discovery.open && (
        <DiscoveredDevicesDialog
          devices={discovery.devices}
          scanning={discovery.scanning}
          connectingInstance={discovery.connectingInstance}
          onConnect={(d) => void discovery.connectDevice(d)}
          onClose={discovery.close}
        />
      )}
      {trendLogInstance !== null && (
        <TrendLogDialog objectInstance={trendLogInstance} onClose={() => onClose("trendLog")} />
      )}
      {scheduleInstance !== null && (
        <ScheduleDialog objectInstance={scheduleInstance} onClose={() => onClose("schedule")} />
      )}
      {aboutOpen && <AboutDialog onClose={() => onClose("about")} />}
    </>
  );
}
