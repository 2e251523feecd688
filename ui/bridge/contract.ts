// Generated from app/contract/*.tsv by app/cmake/generate_contract.cmake. Do not edit.
// After a change to those tables `cmake --build build --target page_contract` writes it again;
// until then the test app.page_contract_is_current fails.
import type {
  AlarmSummaryEntry,
  BacnetConfig,
  BacnetDiscoveredDevice,
  BacnetObject,
  BacnetObjectDetail,
  BacnetObjectInfo,
  BacnetValue,
  CovSubscriptionInfo,
  DeviceInspection,
  EventInformationResponse,
  I32,
  ScheduleData,
  SimPointDef,
  SimStartResult,
  TagValue,
  TrendLogData,
  U16,
  U32,
  U64,
} from "./types";

/** What each native command takes, by key, and what it answers. */
export interface CommandContract {
  connect: { args: { config: BacnetConfig }; answer: null };
  disconnect: { args: Record<never, never>; answer: null };
  read_tags: { args: { tags: BacnetObject[] }; answer: TagValue[] };
  write_tag: { args: { tag: BacnetObject; value: BacnetValue }; answer: null };
  register_bbmd: { args: { bbmdIp: string; bbmdPort: U16; ttl: U16 }; answer: null };
  discover: { args: { timeoutSecs: U64 }; answer: BacnetDiscoveredDevice[] };
  browse_objects: { args: Record<never, never>; answer: BacnetObjectInfo[] };
  read_object_properties: { args: { objectType: string; objectInstance: U32 }; answer: BacnetObjectDetail | null };
  inspect_device_cmd: { args: Record<never, never>; answer: DeviceInspection };
  subscribe_cov_cmd: { args: { objectType: string; objectInstance: U32; lifetime: U32; confirmed: boolean }; answer: null };
  unsubscribe_cov_cmd: { args: { objectType: string; objectInstance: U32 }; answer: null };
  get_cov_subscriptions: { args: Record<never, never>; answer: CovSubscriptionInfo[] };
  start_cov_listener: { args: Record<never, never>; answer: null };
  stop_cov_listener: { args: Record<never, never>; answer: null };
  get_alarm_summary: { args: Record<never, never>; answer: AlarmSummaryEntry[] };
  get_event_information: { args: { objectType: string; objectInstance: U32 }; answer: EventInformationResponse };
  acknowledge_alarm_cmd: { args: { objectType: string; objectInstance: U32; eventState: U32; ackText: string }; answer: null };
  read_trend_log: { args: { objectInstance: U32; startIndex: U32; count: I32 }; answer: TrendLogData };
  read_trend_log_count: { args: { objectInstance: U32 }; answer: U32 };
  read_schedule: { args: { objectInstance: U32 }; answer: ScheduleData };
  sim_start: { args: { points: SimPointDef[]; deviceId: U32; port: U16 }; answer: SimStartResult };
  sim_stop: { args: Record<never, never>; answer: null };
  sim_set_value: { args: { key: string; value: number }; answer: null };
  sim_set_bool: { args: { key: string; active: boolean }; answer: null };
  sim_status: { args: Record<never, never>; answer: boolean };
  open_device_panel: { args: Record<never, never>; answer: null };
}

/** The keys the native side reads, in its order; a key the page sends beyond them is not read. */
export const nativeArgKeys = {
  connect: ["config"],
  disconnect: [],
  read_tags: ["tags"],
  write_tag: ["tag", "value"],
  register_bbmd: ["bbmdIp", "bbmdPort", "ttl"],
  discover: ["timeoutSecs"],
  browse_objects: [],
  read_object_properties: ["objectType", "objectInstance"],
  inspect_device_cmd: [],
  subscribe_cov_cmd: ["objectType", "objectInstance", "lifetime", "confirmed"],
  unsubscribe_cov_cmd: ["objectType", "objectInstance"],
  get_cov_subscriptions: [],
  start_cov_listener: [],
  stop_cov_listener: [],
  get_alarm_summary: [],
  get_event_information: [],
  acknowledge_alarm_cmd: ["objectType", "objectInstance", "eventState", "ackText"],
  read_trend_log: ["objectInstance", "startIndex", "count"],
  read_trend_log_count: ["objectInstance"],
  read_schedule: ["objectInstance"],
  sim_start: ["points", "deviceId", "port"],
  sim_stop: [],
  sim_set_value: ["key", "value"],
  sim_set_bool: ["key", "active"],
  sim_status: [],
  open_device_panel: [],
} as const satisfies { [N in keyof CommandContract]: readonly (keyof CommandContract[N]["args"])[] };

/** The keys a page function sends that the native side does not read, by command. */
export const ignoredArgKeys = {
  get_event_information: ["objectType", "objectInstance"],
} as const satisfies { [N in keyof CommandContract]?: readonly (keyof CommandContract[N]["args"])[] };

/** How many commands the native side has: the rows of app/contract/commands.tsv. */
export const commandCount = 26;
