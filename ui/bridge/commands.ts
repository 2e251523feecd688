// One typed function per native command, and a typed listener per native event. Views take
// these from useNative() (native.tsx), never invoke() with a command name; each call resolves
// with the answer or rejects with the error text. Names, argument keys and types, and answers are
// the contract's (contract.ts, generated from app/contract/*.tsv), so tsc refuses a call that does
// not fit it.
import type { CommandContract } from "./contract";
import { invoke, listen } from "./index";
import type {
  BacnetConfig,
  BacnetObject,
  BacnetValue,
  CovNotification,
  I32,
  SimPointDef,
  SimSnapshot,
  SimWritten,
  U16,
  U32,
  U64,
} from "./types";

export type Invoke = typeof invoke;

type CommandName = keyof CommandContract;
type ArgsOf<N extends CommandName> = CommandContract[N]["args"];
/** A command without arguments is called without them. */
type ArgList<N extends CommandName> = keyof ArgsOf<N> extends never ? [] : [args: ArgsOf<N>];
type AnswerOf<N extends CommandName> = CommandContract[N]["answer"];

/** The commands over a transport; tests hand in their own. */
export function bindCommands(call: Invoke) {
  const send = <N extends CommandName>(name: N, ...args: ArgList<N>) =>
    call<AnswerOf<N>>(name, ...(args as [Record<string, unknown>?]));
  return {
    // connection
    connect: (config: BacnetConfig) => send("connect", { config }),
    /** Never fails. */
    disconnect: () => send("disconnect"),
    /** One value per tag, in the tags' order. */
    readTags: (tags: BacnetObject[]) => send("read_tags", { tags }),
    writeTag: (tag: BacnetObject, value: BacnetValue) => send("write_tag", { tag, value }),
    registerBbmd: (bbmdIp: string, bbmdPort: U16, ttl: U16) => send("register_bbmd", { bbmdIp, bbmdPort, ttl }),

    // discovery and browsing
    discover: (timeoutSecs: U64) => send("discover", { timeoutSecs }),
    browseObjects: () => send("browse_objects"),
    readObjectProperties: (objectType: string, objectInstance: U32) =>
      send("read_object_properties", { objectType, objectInstance }),
    inspectDevice: () => send("inspect_device_cmd"),

    // change of value
    subscribeCov: (objectType: string, objectInstance: U32, lifetime: U32, confirmed: boolean) =>
      send("subscribe_cov_cmd", { objectType, objectInstance, lifetime, confirmed }),
    unsubscribeCov: (objectType: string, objectInstance: U32) =>
      send("unsubscribe_cov_cmd", { objectType, objectInstance }),
    getCovSubscriptions: () => send("get_cov_subscriptions"),
    startCovListener: () => send("start_cov_listener"),
    stopCovListener: () => send("stop_cov_listener"),

    // alarms and events
    getAlarmSummary: () => send("get_alarm_summary"),
    /** The alarm panel asks per row; the native side ignores the object and answers for the whole device. */
    getEventInformation: (objectType: string, objectInstance: U32) =>
      send("get_event_information", { objectType, objectInstance }),
    acknowledgeAlarm: (objectType: string, objectInstance: U32, eventState: U32, ackText: string) =>
      send("acknowledge_alarm_cmd", { objectType, objectInstance, eventState, ackText }),

    // trend logs and schedules
    /** A negative count asks for the records before startIndex. */
    readTrendLog: (objectInstance: U32, startIndex: U32, count: I32) =>
      send("read_trend_log", { objectInstance, startIndex, count }),
    readTrendLogCount: (objectInstance: U32) => send("read_trend_log_count", { objectInstance }),
    readSchedule: (objectInstance: U32) => send("read_schedule", { objectInstance }),

    // simulated device
    simStart: (points: SimPointDef[], deviceId: U32, port: U16) => send("sim_start", { points, deviceId, port }),
    /** Also closes the control-panel window. */
    simStop: () => send("sim_stop"),
    simSetValue: (key: string, value: number) => send("sim_set_value", { key, value }),
    simSetBool: (key: string, active: boolean) => send("sim_set_bool", { key, active }),
    simStatus: () => send("sim_status"),
    /** Opens the control-panel window, or brings it to the front. */
    openDevicePanel: () => send("open_device_panel"),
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
