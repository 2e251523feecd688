// A small BACnet/IP device on loopback for interoperability tests.
// Usage: node device.js <port> <device-instance>. Prints "READY" once bound; exits when stdin
// closes or after 60 s at the latest.
'use strict';
const bacnet = require('@bacnet-js/client');
const Client = bacnet.default || bacnet.BACnetClient || bacnet;
const { ApplicationTag } = bacnet;
const { serveReads } = require('./read_handlers');

const port = Number(process.argv[2]);
const deviceId = Number(process.argv[3]);
const SERVICE = { WRITE_PROPERTY: 15 };
const ERROR_CLASS = { OBJECT: 1, PROPERTY: 2 };
const ERROR_CODE = { UNKNOWN_OBJECT: 31, UNKNOWN_PROPERTY: 32 };

const T = ApplicationTag;
const objects = new Map();
function add(type, instance, props) { objects.set(`${type}:${instance}`, props); }
add(8, deviceId, { 75: [{ type: T.OBJECTIDENTIFIER, value: { type: 8, instance: deviceId } }],
                   77: [{ type: T.CHARACTER_STRING, value: 'peer' }] });
add(2, 1, { 85: [{ type: T.REAL, value: 21.5 }], 77: [{ type: T.CHARACTER_STRING, value: 'AV1' }] });
add(0, 2, { 85: [{ type: T.REAL, value: 0.1 }] });
add(5, 3, { 85: [{ type: T.ENUMERATED, value: 1 }] });
add(19, 4, { 85: [{ type: T.UNSIGNED_INTEGER, value: 2 }] });
add(2, 5, { 85: [{ type: T.SIGNED_INTEGER, value: -7 }] });

function lookup(objectId, propertyId) {
  const props = objects.get(`${objectId.type}:${objectId.instance}`);
  if (!props) return { error: [ERROR_CLASS.OBJECT, ERROR_CODE.UNKNOWN_OBJECT] };
  if (!(propertyId in props)) return { error: [ERROR_CLASS.PROPERTY, ERROR_CODE.UNKNOWN_PROPERTY] };
  return { value: props[propertyId] };
}

const client = new Client({ port, interface: '127.0.0.1', broadcastAddress: '127.255.255.255', reuseAddr: false });
client.on('error', (e) => { console.error(`peer error: ${e.message}`); process.exit(2); });
client.on('whoIs', () => {});
serveReads(client, lookup);
client.on('writeProperty', (msg) => {
  const sender = msg.header.sender;
  const { objectId, value } = msg.payload;
  const r = lookup(objectId, value.property.id);
  if (r.error) return client.errorResponse(sender, SERVICE.WRITE_PROPERTY, msg.invokeId, r.error[0], r.error[1]);
  objects.get(`${objectId.type}:${objectId.instance}`)[value.property.id] =
    value.value.map((v) => ({ type: v.type, value: v.value }));
  client.simpleAckResponse(sender, SERVICE.WRITE_PROPERTY, msg.invokeId);
});

// The socket binds right after construction; give it a moment rather than rely on an event.
setTimeout(() => console.log('READY'), 300);
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
setTimeout(() => process.exit(0), 60000);
