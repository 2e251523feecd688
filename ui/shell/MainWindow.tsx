import { MainDialogs } from "./MainDialogs";
import { NarrowLayout } from "./NarrowLayout";
import { StatusBar } from "./StatusBar";
import { TitleBar } from "./TitleBar";
import { UpdateBanner } from "./UpdateBanner";
import { useMainWindow } from "./useMainWindow";
import { WideLayout } from "./WideLayout";

export { ConnectionFields } from "./ControlSections";
export type { Tab } from "./useMainWindow";

export function MainWindow() {
  const main = useMainWindow();
  const { update, store, splitters } = main;
  return (
    <div className={splitters.dragging ? "main-window dragging" : "main-window"}>
      {update.offered && (
        <UpdateBanner
          version={update.offered.version}
          progress={update.progress}
          onUpdate={update.update}
          onLater={update.later}
        />
      )}
      <TitleBar
        title="Telvane"
        connected={store.connected}
        onDisconnect={main.disconnect}
        onInfo={() => main.setAboutOpen(true)}
      />
      {main.narrow ? <NarrowLayout main={main} /> : <WideLayout main={main} />}
      <StatusBar connected={store.connected} error={store.error} device={main.connectedDevice} />
      <MainDialogs main={main} />
    </div>
  );
}
