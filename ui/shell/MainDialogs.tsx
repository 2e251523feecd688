// The main window's dialogs, each drawn while its state is set.
import { DiscoveredDevicesDialog } from "../connection/DiscoveredDevicesDialog";
import { writeFromTagsTable } from "../connection/tags";
import { ScheduleDialog } from "../schedule/ScheduleDialog";
import { TrendLogDialog } from "../trend/TrendLogDialog";
import { WriteValueDialog } from "../widgets/WriteValueDialog";
import { AboutDialog } from "./AboutDialog";
import type { MainWindowState } from "./useMainWindow";

export function MainDialogs({ main }: { main: MainWindowState }) {
  const {
    store,
    appendLog,
    writeTarget,
    setWriteTarget,
    discovery,
    trendLogInstance,
    setTrendLogInstance,
    scheduleInstance,
    setScheduleInstance,
  } = main;
  return (
    <>
      {writeTarget !== null && (
        <WriteValueDialog
          address={writeTarget}
          onCancel={() => setWriteTarget(null)}
          onSubmit={(valueText, dataType) => {
            void writeFromTagsTable(store, appendLog, writeTarget, valueText, dataType).finally(() =>
              setWriteTarget(null),
            );
          }}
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
        <TrendLogDialog objectInstance={trendLogInstance} onClose={() => setTrendLogInstance(null)} />
      )}
      {scheduleInstance !== null && (
        <ScheduleDialog objectInstance={scheduleInstance} onClose={() => setScheduleInstance(null)} />
      )}
      {main.aboutOpen && <AboutDialog onClose={() => main.setAboutOpen(false)} />}
    </>
  );
}
