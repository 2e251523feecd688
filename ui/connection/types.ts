// JSON shapes the connection commands take and answer (record fields in snake case, as the native side writes them).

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

export interface BacnetConfig {
  id: string;
  ip: string;
  port?: number;
  device_id?: number;
  poll_interval_ms?: number;
}

export interface BacnetObject {
  name: string;
  object_type: string;
  object_instance: number;
  property: string;
}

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
