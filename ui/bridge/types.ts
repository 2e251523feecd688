// JSON shapes of the native commands' arguments and answers and of the events' payloads.
// Record fields are snake case, as the native side reads and writes them.

/** Integer arguments by the range the native side accepts; a value outside it, or with a
 *  fraction, fails the call before the command runs. */
export type U16 = number;
export type U32 = number;
export type U64 = number;
export type I32 = number;

// ---- values and connection ----

/** A BACnet value as it travels: an object with one key naming its case, or the bare string "Null".
 *  A float that is not finite travels as null. */
export type BacnetValue =
  | { Real: number | null }
  | { Double: number | null }
  | { Unsigned: number }
  | { Boolean: boolean }
  | { Enum: number }
  | { Float64: number | null }
  | { String: string }
  | "Null";

/** The connection settings of `connect`; keys the native side does not know are ignored. */
export interface BacnetConfig {
  id: string;
  ip: string;
  port?: number;
  device_id?: number;
  poll_interval_ms?: number;
}

/** One tag of `read_tags` and `write_tag`. */
export interface BacnetObject {
  name: string;
  object_type: string;
  object_instance: number;
  property: string;
}

/** What `read_tags` answers per tag: always the Float64 case, null when the device gave no number. */
export type TagValue = { Float64: number | null };

// ---- discovery and browsing ----

/** One device that answered a Who-Is. */
export interface BacnetDiscoveredDevice {
  device_instance: number;
  ip: string;
  port: number;
  vendor_name: string | null;
  model_name?: string | null;
  firmware_version?: string | null;
  object_list_count?: number | null;
}

export interface BacnetObjectInfo {
  object_type: string;
  object_instance: number;
  object_name?: string | null;
}

export interface BacnetPropertyEntry {
  property_name: string;
  property_identifier: number;
  value: BacnetValue;
  raw_value: string;
}

export interface BacnetObjectDetail {
  object_type: string;
  object_instance: number;
  object_name?: string | null;
  description?: string | null;
  present_value?: string | null;
  units?: string | null;
  units_symbol?: string | null;
  status_flags?: string | null;
  reliability?: string | null;
  out_of_service?: boolean | null;
  properties: BacnetPropertyEntry[];
}

export interface DeviceInspection {
  device_instance: number;
  object_name?: string | null;
  vendor_name?: string | null;
  vendor_id?: number | null;
  model_name?: string | null;
  firmware_revision?: string | null;
  application_software_version?: string | null;
  description?: string | null;
  location?: string | null;
  protocol_version?: number | null;
  protocol_revision?: number | null;
  max_apdu_length?: number | null;
  segmentation_supported?: string | null;
  apdu_timeout?: number | null;
  number_of_apdu_retries?: number | null;
  device_address_binding?: string | null;
  object_count?: number | null;
  system_status?: string | null;
  local_time?: string | null;
  local_date?: string | null;
  database_revision?: number | null;
  services_supported?: string | null;
  object_types_supported?: string | null;
}

// ---- change of value ----

export interface CovPropertyValue {
  property_name: string;
  value: BacnetValue;
  raw_value: string;
}

/** The payload of "cov-notification". */
export interface CovNotification {
  subscriber_process_identifier: number;
  /** The initiating Device object's instance. */
  initiating_device_identifier: number;
  /** The type's camel-case name, or "object_{n}" for a type without one. */
  monitored_object_type: string;
  monitored_object_instance: number;
  /** Seconds of the subscription left, as the device reports them. */
  time_remaining: number;
  /** Never empty. */
  values: CovPropertyValue[];
  /** Milliseconds since the Unix epoch when the native side decoded it. */
  timestamp: number;
}

/** One wanted subscription (note `subscriber_process_id`, not `_identifier` as in the notification). */
export interface CovSubscriptionInfo {
  subscriber_process_id: number;
  object_type: string;
  object_instance: number;
  /** Seconds; 0 asks for a subscription without lifetime. */
  lifetime: number;
  confirmed_notifications: boolean;
  active: boolean;
}

// ---- trend logs and schedules ----

export interface LogRecord {
  /** Date and time as year-month-dayThour:minute:second; empty when the record has no date. */
  timestamp: string;
  value: string;
  /** The set flags' names joined by ", "; null when none is set. */
  status_flags: string | null;
}

export interface TrendLogData {
  object_instance: number;
  records: LogRecord[];
  total_count: number;
}

export interface ScheduleEntry {
  /** hh:mm:ss */
  time: string;
  value: string;
}

export interface DaySchedule {
  /** "Monday" to "Sunday". */
  day_name: string;
  entries: ScheduleEntry[];
}

export interface ScheduleData {
  object_instance: number;
  /** Monday first, at most seven days. */
  weekly_schedule: DaySchedule[];
  schedule_default: string | null;
  effective_period_start: string | null;
  effective_period_end: string | null;
  object_property_references: string[];
}

// ---- alarms and events ----

export interface AlarmSummaryEntry {
  /** Type name and instance joined by a colon, as analogInput:3. */
  object_identifier: string;
  object_type: string;
  object_instance: number;
  /** An event state's name: "normal", "fault", "offnormal", "highLimit", "lowLimit",
   *  "lifeSafetyAlarm" or "unknown({n})". */
  alarm_state: string;
  /** "ToOffNormal", "ToFault", "ToNormal" for the set bits, joined by ", "; empty when none. */
  acked_transitions: string;
}

export interface EventInfoEntry {
  object_identifier: string;
  object_type: string;
  object_instance: number;
  event_state: string;
  acknowledged_transitions: string;
  event_enable: string;
  /** Always empty. */
  event_time_stamps: string[];
}

/** The answer of `get_event_information`, for the whole device. */
export interface EventInformationResponse {
  entries: EventInfoEntry[];
  /** The device holds more event summaries than it sent. */
  more_events: boolean;
}

// ---- simulated device ----

/** One point of `sim_start`; absent optional fields are left out (the native side's defaults apply). */
export interface SimPointDef {
  key: string;
  label: string;
  object_type: string;
  object_instance: number;
  base?: number;
  variance?: number;
  noise?: number;
  /** Milliseconds. */
  period?: number;
  min?: number | null;
  max?: number | null;
  decimals?: number;
  unit?: string | null;
  is_bool?: boolean;
  writable?: boolean;
}

/** One point of a snapshot, keys in the order the native side writes them. */
export interface SimSnapPoint {
  key: string;
  label: string;
  object_type: string;
  object_instance: number;
  unit: string | null;
  /** null when not finite. */
  value: number | null;
  display: string;
  writable: boolean;
  kind: "bool" | "analog";
  decimals: number;
  min: number | null;
  max: number | null;
}

/** The payload of "sim-tick". */
export interface SimSnapshot {
  device_id: number;
  /** The port actually bound. */
  port: number;
  running: boolean;
  points: SimSnapPoint[];
}

export interface SimStartResult {
  device_id: number;
  /** The port the device listens on; an ephemeral one when the asked port was taken. */
  port: number;
}

/** The payload of "sim-written". */
export interface SimWritten {
  key: string;
  /** null when not finite. */
  value: number | null;
}
