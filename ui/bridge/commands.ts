// One typed function per native command, and a typed listener per native event. Views take
// these from useNative() (native.tsx), never invoke() with a command name; each call resolves
// with the answer or rejects with the error text.
import { invoke, listen } from "./index";
import type {
  AlarmSummaryEntry,
  BacnetConfig,
  BacnetDiscoveredDevice,
  BacnetObject,
  BacnetObjectDetail,
  BacnetObjectInfo,
  BacnetValue,
  CovNotification,
  CovSubscriptionInfo,
  DeviceInspection,
  EventInformationResponse,
  I32,
  ScheduleData,
  SimPointDef,
  SimSnapshot,
  SimStartResult,
  SimWritten,
  TagValue,
  TrendLogData,
  U16,
  U32,
  U64,
} from "./types";

export type Invoke = typeof invoke;

/** The commands over a transport; tests hand in their own. */
export function bindCommands(call: Invoke) {
  return {
    // connection
    connect: (config: BacnetConfig) => call<null>("connect", { config }),
    /** Never fails. */
    disconnect: () => call<null>("disconnect"),
    /** One value per tag, in the tags' order. */
    readTags: (tags: BacnetObject[]) => call<TagValue[]>("read_tags", { tags }),
    writeTag: (tag: BacnetObject, value: BacnetValue) => call<null>("write_tag", { tag, value }),
    registerBbmd: (bbmdIp: string, bbmdPort: U16, ttl: U16) => call<null>("register_bbmd", { bbmdIp, bbmdPort, ttl }),

    // discovery and browsing
    discover: (timeoutSecs: U64) => call<BacnetDiscoveredDevice[]>("discover", { timeoutSecs }),
    browseObjects: () => call<BacnetObjectInfo[]>("browse_objects"),
    readObjectProperties: (objectType: string, objectInstance: U32) =>
      call<BacnetObjectDetail | null>("read_object_properties", { objectType, objectInstance }),
    inspectDevice: () => call<DeviceInspection>("inspect_device_cmd"),

    // change of value
    subscribeCov: (objectType: string, objectInstance: U32, lifetime: U32, confirmed: boolean) =>
      call<null>("subscribe_cov_cmd", { objectType, objectInstance, lifetime, confirmed }),
    unsubscribeCov: (objectType: string, objectInstance: U32) =>
      call<null>("unsubscribe_cov_cmd", { objectType, objectInstance }),
    getCovSubscriptions: () => call<CovSubscriptionInfo[]>("get_cov_subscriptions"),
    startCovListener: () => call<null>("start_cov_listener"),
    stopCovListener: () => call<null>("stop_cov_listener"),

    // alarms and events
    getAlarmSummary: () => call<AlarmSummaryEntry[]>("get_alarm_summary"),
    /** The alarm panel asks per row; the native side ignores the object and answers for the whole device. */
    getEventInformation: (objectType: string, objectInstance: U32) =>
      call<EventInformationResponse>("get_event_information", { objectType, objectInstance }),
    acknowledgeAlarm: (objectType: string, objectInstance: U32, eventState: U32, ackText: string) =>
      call<null>("acknowledge_alarm_cmd", { objectType, objectInstance, eventState, ackText }),

    // trend logs and schedules
    /** A negative count asks for the records before startIndex. */
    readTrendLog: (objectInstance: U32, startIndex: U32, count: I32) =>
      call<TrendLogData>("read_trend_log", { objectInstance, startIndex, count }),
    readTrendLogCount: (objectInstance: U32) => call<U32>("read_trend_log_count", { objectInstance }),
    readSchedule: (objectInstance: U32) => call<ScheduleData>("read_schedule", { objectInstance }),

    // simulated device
    simStart: (points: SimPointDef[], deviceId: U32, port: U16) => call<SimStartResult>("sim_start", { points, deviceId, port }),
    /** Also closes the control-panel window. */
    simStop: () => call<null>("sim_stop"),
    simSetValue: (key: string, value: number) => call<null>("sim_set_value", { key, value }),
    simSetBool: (key: string, active: boolean) => call<null>("sim_set_bool", { key, active }),
    simStatus: () => call<boolean>("sim_status"),
    /** Opens the control-panel window, or brings it to the front. */
    openDevicePanel: () => call<null>("open_device_panel"),
  };
}

export type Commands = ReturnType<typeof bindCommands>;

export const commands: Commands = bindCommands(invoke);

// ---- events ----

export interface EventPayloads {
  "cov-notification": CovNotification;
  "sim-tick": SimSnapshot;
  "sim-written": SimWritten;
}

export type EventName = keyof EventPayloads;

/** Listens to one event; resolves to the function that stops listening. */
export type Listen<E extends EventName> = (handler: (payload: EventPayloads[E]) => void) => Promise<() => void>;

/** Listens to an event by its name, as the transport does. */
export type ListenByName = (event: string, handler: (payload: never) => void) => Promise<() => void>;

/** A typed listener per event over a transport; tests hand in their own. */
export function bindEvents(on: ListenByName) {
  const listenTo =
    <E extends EventName>(event: E): Listen<E> =>
    (handler) =>
      on(event, handler);
  return {
    /** Each COV notification the listener decodes. */
    covNotification: listenTo("cov-notification"),
    /** A snapshot of the simulated device: at its start, every tick and after each set command. */
    simTick: listenTo("sim-tick"),
    /** A simulated point set by a command or by a peer's write. */
    simWritten: listenTo("sim-written"),
  };
}

export type Events = ReturnType<typeof bindEvents>;

export const events: Events = bindEvents(listen);
