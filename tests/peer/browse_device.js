// A BACnet/IP device on loopback for the inspection, object-list and object-property tests.
// Usage: node browse_device.js <port> <device-instance>. Prints "READY" once bound; exits when
// stdin closes or after 60 s at the latest.
'use strict';
const bacnet = require('@bacnet-js/client');
const Client = bacnet.default || bacnet.BACnetClient || bacnet;
const { ApplicationTag: T } = bacnet;
const { serveReads, ARRAY_ALL } = require('./read_handlers');

const port = Number(process.argv[2]);
const deviceId = Number(process.argv[3]);
const UNKNOWN_OBJECT = [1, 31];
const UNKNOWN_PROPERTY = [2, 32];
const INVALID_ARRAY_INDEX = [2, 42];

const s = (value) => [{ type: T.CHARACTER_STRING, value }];
const u = (value) => [{ type: T.UNSIGNED_INTEGER, value }];
const e = (value) => [{ type: T.ENUMERATED, value }];
const bits = (bitsUsed, byte) => [{ type: T.BIT_STRING, value: { bitsUsed, value: [byte] } }];

const list = [{ type: 8, instance: deviceId }, { type: 0, instance: 1 }, { type: 5, instance: 2 },
              { type: 19, instance: 4 }];
const objects = new Map();
const add = (type, instance, props) => objects.set(`${type}:${instance}`, props);
add(8, deviceId, {
  77: s('bjs-device'), 121: s('bacnet-js'), 120: u(260), 70: s('peer-model'), 44: s('1.2.3'),
  12: s('4.5'), 28: s('loopback peer'), 98: u(1), 139: u(22), 97: bits(4, 0x02), 96: bits(3, 0x05),
  112: e(0), 62: u(1476), 107: e(3), 11: u(3000), 73: u(3),
  57: [{ type: T.TIME, value: new Date(2024, 2, 9, 14, 3, 27, 50) }],
  56: [{ type: T.DATE, value: { year: 124, month: 3, day: 9, wday: 6 } }], 155: u(7),
  76: list.map((value) => ({ type: T.OBJECTIDENTIFIER, value })),
  // Location (58) is left out: the device answers it with unknown-property.
});
add(0, 1, { 77: s('Zone temp'), 28: [{ type: T.CHARACTER_STRING, value: 'A' }, { type: T.CHARACTER_STRING, value: 'B' }],
            85: [{ type: T.REAL, value: 21.5 }], 111: bits(4, 0x02), 117: e(62), 103: e(0),
            81: [{ type: T.BOOLEAN, value: false }], 36: e(0) });
add(5, 2, { 77: s('Pump'), 85: e(1), 81: e(1), 117: e(95) });
add(19, 4, { 85: u(2) });

function lookup(objectId, propertyId, index) {
  const props = objects.get(`${objectId.type}:${objectId.instance}`);
  if (!props) return { error: UNKNOWN_OBJECT };
  if (!(propertyId in props)) return { error: UNKNOWN_PROPERTY };
  const value = props[propertyId];
  if (index === undefined || index === ARRAY_ALL) return { value };
  if (index === 0) return { value: u(value.length) };
  if (index > value.length) return { error: INVALID_ARRAY_INDEX };
  return { value: [value[index - 1]] };
}

const client = new Client({ port, interface: '127.0.0.1', broadcastAddress: '127.255.255.255', reuseAddr: false });
client.on('error', (err) => { console.error(`peer error: ${err.message}`); process.exit(2); });
client.on('whoIs', () => {});
serveReads(client, lookup);

// The socket binds right after construction; give it a moment rather than rely on an event.
setTimeout(() => console.log('READY'), 300);
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
setTimeout(() => process.exit(0), 60000);
