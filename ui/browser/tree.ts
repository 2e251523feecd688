import type { BacnetObjectInfo } from "../bridge/types";
import { objectTypeDisplayName } from "./objectTypes";

/** An object as the live trend keys it. */
export interface TrendObject {
  type: string;
  instance: number;
}

export interface ObjectGroup {
  type: string;
  objects: BacnetObjectInfo[];
}

/** One group per type in the order the types first occur; each group sorted by instance. */
export function groupObjects(objects: readonly BacnetObjectInfo[]): ObjectGroup[] {
  const groups = new Map<string, BacnetObjectInfo[]>();
  for (const o of objects) {
    const list = groups.get(o.object_type);
    if (list) list.push(o);
    else groups.set(o.object_type, [o]);
  }
  return [...groups].map(([type, list]) => ({
    type,
    objects: list.sort((a, b) => a.object_instance - b.object_instance),
  }));
}

export function objectLabel(o: BacnetObjectInfo): string {
  return o.object_name ? o.object_name : `${objectTypeDisplayName(o.object_type)} ${o.object_instance}`;
}

/** The live trend's key of an object: type and instance joined by a colon. */
export function seriesKey(type: string, instance: number): string {
  return `${type}:${instance}`;
}
