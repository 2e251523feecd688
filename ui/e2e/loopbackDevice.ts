import { ApplicationTag, ASN1_ARRAY_ALL, ObjectType, PropertyIdentifier } from "@bacnet-js/client";
import { createSocket } from "node:dgram";
import { Bacnet } from "./helpers";

// A small BACnet device on 127.0.0.1 for the page's end-to-end tests and benchmarks, serving
// the objects it is given. Nothing here leaves loopback.

const P = PropertyIdentifier;

export type AppValue = { type: ApplicationTag; value: unknown };
export type ObjectProps = Map<number, AppValue[]>;

export interface LoopbackDevice {
  port: number;
  instance: number;
  writes: { type: number; instance: number; property: number; value: unknown }[];
  /** ReadPropertyMultiple requests seen, by object key "type:instance" (BACnet numbers). */
  reads: Map<string, number>;
  setPresentValue(type: number, instance: number, value: number): void;
  close(): void;
}

export const str = (s: string): AppValue[] => [{ type: ApplicationTag.CHARACTER_STRING, value: s }];
export const real = (n: number): AppValue[] => [{ type: ApplicationTag.REAL, value: n }];
export const uns = (n: number): AppValue[] => [{ type: ApplicationTag.UNSIGNED_INTEGER, value: n }];
export const enm = (n: number): AppValue[] => [{ type: ApplicationTag.ENUMERATED, value: n }];
export const bool = (b: boolean): AppValue[] => [{ type: ApplicationTag.BOOLEAN, value: b }];
export const oid = (type: number, instance: number): AppValue => ({
  type: ApplicationTag.OBJECTIDENTIFIER,
  value: { type, instance },
});

export const keyOf = (type: number, instance: number) => `${type}:${instance}`;

/** Serves the objects (by keyOf) on 127.0.0.1: ReadProperty, ReadPropertyMultiple and writes of a present value. */
export function serveObjects(port: number, instance: number, objects: Map<string, ObjectProps>): LoopbackDevice {
  const writes: LoopbackDevice["writes"] = [];
  const reads = new Map<string, number>();
  const client = new Bacnet({
    port,
    interface: "127.0.0.1",
    broadcastAddress: "127.255.255.255",
    reuseAddr: false,
    apduTimeout: 3000,
  });
  client.on("error", () => undefined);
  client.on("whoIs", () => undefined);

  client.on("readProperty", (content) => {
    const sender = content.header?.sender;
    const { objectId, property } = content.payload;
    const values = objects.get(keyOf(objectId.type, objectId.instance))?.get(property.id);
    if (!sender || content.invokeId === undefined) return;
    if (!values) {
      client.errorResponse(sender, content.service!, content.invokeId, 2, 32);
      return;
    }
    client.readPropertyResponse(sender, content.invokeId, objectId, property, values);
  });

  client.on("readPropertyMultiple", (content) => {
    const sender = content.header?.sender;
    if (!sender || content.invokeId === undefined) return;
    const answer = content.payload.properties.map((spec) => {
      const key = keyOf(spec.objectId.type, spec.objectId.instance);
      reads.set(key, (reads.get(key) ?? 0) + 1);
      const props = objects.get(key);
      return {
        objectId: spec.objectId,
        values: spec.properties.map((p) => ({
          property: { id: p.id, index: ASN1_ARRAY_ALL },
          value: props?.get(p.id) ?? [{ value: { type: "BacnetError", errorClass: 2, errorCode: 32 } }],
        })),
      };
    });
    client.readPropertyMultipleResponse(sender, content.invokeId, answer);
  });

  client.on("writeProperty", (content) => {
    const sender = content.header?.sender;
    if (!sender || content.invokeId === undefined) return;
    const { objectId, value } = content.payload;
    const props = objects.get(keyOf(objectId.type, objectId.instance));
    if (!props || value.property.id !== P.PRESENT_VALUE) {
      client.errorResponse(sender, content.service!, content.invokeId, 2, 40);
      return;
    }
    const written = value.value[0]?.value;
    writes.push({ type: objectId.type, instance: objectId.instance, property: value.property.id, value: written });
    props.set(P.PRESENT_VALUE, real(Number(written)));
    client.simpleAckResponse(sender, content.service!, content.invokeId);
  });

  return {
    port,
    instance,
    writes,
    reads,
    setPresentValue(type, inst, value) {
      objects.get(keyOf(type, inst))?.set(P.PRESENT_VALUE, real(value));
    },
    close: () => client.close(),
  };
}

/** A UDP port on 127.0.0.1 that stays bound and never answers, for as long as the test runs. */
export async function silentPort(): Promise<{ port: number; close(): void }> {
  const socket = createSocket("udp4");
  await new Promise<void>((resolve) => socket.bind(0, "127.0.0.1", resolve));
  return { port: socket.address().port, close: () => socket.close() };
}

/** A free UDP port on 127.0.0.1 for the device (the device library wants a fixed one). */
export async function freePort(): Promise<number> {
  const s = await silentPort();
  s.close();
  return s.port;
}

/** A device with Analog Values 1..count named "Point {i}", present value i, and its Device object. */
export function serveAnalogValues(port: number, instance: number, count: number): LoopbackDevice {
  const objects = new Map<string, ObjectProps>();
  const list: AppValue[] = [oid(ObjectType.DEVICE, instance)];
  for (let i = 1; i <= count; i++) {
    objects.set(
      keyOf(ObjectType.ANALOG_VALUE, i),
      new Map([
        [P.OBJECT_NAME, str(`Point ${i}`)],
        [P.PRESENT_VALUE, real(i)],
      ]),
    );
    list.push(oid(ObjectType.ANALOG_VALUE, i));
  }
  objects.set(
    keyOf(ObjectType.DEVICE, instance),
    new Map([
      [P.OBJECT_IDENTIFIER, [oid(ObjectType.DEVICE, instance)]],
      [P.OBJECT_NAME, str("Loopback Plant")],
      [P.OBJECT_LIST, list],
    ]),
  );
  return serveObjects(port, instance, objects);
}
