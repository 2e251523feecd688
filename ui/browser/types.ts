// JSON shapes of the answers the browser reads (snake-case fields as the native side writes them).

import type { BacnetValue } from "../connection/types";

// A BACnet value as it travels: an object with one key naming its case, or the bare string "Null".
export type { BacnetValue };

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

/** An object as the live trend keys it. */
export interface TrendObject {
  type: string;
  instance: number;
}
