// A BACnet/IP device on loopback with a Trend Log, a Schedule and objects in alarm, for the
// trend-log, schedule and alarm tests (native and page).
//   node history_device.js --port <port> [--device <instance>] [--records <n>] [--lifetime <s>]
//     --port      the UDP port on 127.0.0.1 (required)
//     --device    the Device object's instance (default 1234)
//     --records   the records in Trend Log 1 (default 1000)
//     --lifetime  seconds until the device exits on its own (default 60)
// Prints "READY" once bound and one line "ACK <type>:<instance> <state> <source>" for each
// acknowledgment it takes; exits when stdin closes or when its lifetime ends.
//
// Objects: Trend Log 1; Schedule 1; Analog Input 3 (high limit), Binary Value 7 (offnormal; its
// time stamps only in its event summary) and Analog Value 12 (fault) in alarm. The peer library
// has no device side for ReadRange, GetAlarmSummary and GetEventInformation, so their answers are
// built here from its encoders. An acknowledgment must name the object's state and the time stamp
// of that state's transition, as devices check.
'use strict';
const bacnet = require('@bacnet-js/client');
const asn1 = require('@bacnet-js/client/dist/lib/asn1');
const services = require('@bacnet-js/client/dist/lib/services').default;
const { serveReads, complexAck: sendComplexAck } = require('./read_handlers');

const Client = bacnet.default || bacnet.BACnetClient || bacnet;
const { ApplicationTag: T, TimeStamp: TS, ReadRangeType } = bacnet;

function options(argv) {
  const o = { port: NaN, device: 1234, records: 1000, lifetime: 60 };
  for (let i = 0; i + 1 < argv.length; i += 2) {
    const key = argv[i].replace(/^--/, '');
    if (!(key in o)) throw new Error(`unknown option ${argv[i]}`);
    o[key] = Number(argv[i + 1]);
  }
  if (!Number.isInteger(o.port) || o.port <= 0) throw new Error('--port is required');
  return o;
}
const opt = options(process.argv.slice(2));

const SERVICE = { ACKNOWLEDGE_ALARM: 0, GET_ALARM_SUMMARY: 3, READ_RANGE: 26, GET_EVENT_INFORMATION: 29 };
const UNKNOWN_OBJECT = [1, 31];
const UNKNOWN_PROPERTY = [2, 32];
const SERVICES = 5;
const INVALID_TIME_STAMP = 14;
const INVALID_EVENT_STATE = 73;
const OPTIONAL_FUNCTIONALITY_NOT_SUPPORTED = 45;
const OBJECT = { ANALOG_INPUT: 0, ANALOG_VALUE: 2, BINARY_VALUE: 5, DEVICE: 8, SCHEDULE: 17, TREND_LOG: 20 };

const bits = (used, value) => ({ bitsUsed: used, value: [value] });  // bit 0 is the value's lowest bit
const s = (value) => [{ type: T.CHARACTER_STRING, value }];
const u = (value) => [{ type: T.UNSIGNED_INTEGER, value }];
const e = (value) => [{ type: T.ENUMERATED, value }];

// ---- the trend log: record n (1-based) is logged one minute after record n-1 --------------
const logStart = new Date(2024, 2, 5, 0, 0, 0);
function encodeRecord(b, n) {
  const at = new Date(logStart.getTime() + (n - 1) * 60000);
  asn1.encodeOpeningTag(b, 0);
  asn1.encodeApplicationDate(b, at);
  asn1.encodeApplicationTime(b, at);
  asn1.encodeClosingTag(b, 0);
  asn1.encodeOpeningTag(b, 1);
  if (n % 250 === 1) asn1.encodeContextBitstring(b, 0, bits(3, 0x04));  // log-interrupted
  else asn1.encodeContextReal(b, 2, n / 2);
  asn1.encodeClosingTag(b, 1);
  asn1.encodeContextBitstring(b, 2, bits(4, n % 100 === 0 ? 0x01 : 0x00));  // in-alarm
}

// Records by position: a negative count reads the records before and up to the reference index.
// An answer holds at most 64 records, as many as one unsegmented answer carries; more-items then
// tells that the range goes on.
const kMaxPerAnswer = 64;
function recordRange(position, count) {
  if (position < 1 || position > opt.records || count === 0) return [0, -1];
  if (count > 0) return [position, Math.min(opt.records, position + count - 1, position + kMaxPerAnswer - 1)];
  return [Math.max(1, position + count + 1, position - kMaxPerAnswer + 1), position];
}

// ---- the schedule ---------------------------------------------------------------------------
const at = (h, m) => new Date(2024, 0, 1, h, m, 0);
const week = [
  [[at(7, 0), { type: T.REAL, value: 21.5 }], [at(18, 0), { type: T.NULL }]],
  [[at(8, 0), { type: T.ENUMERATED, value: 1 }]],
  [[at(6, 0), { type: T.UNSIGNED_INTEGER, value: 3 }]],
  [[at(12, 0), { type: T.CHARACTER_STRING, value: 'eco' }]],
  [],
  [[at(9, 30), { type: T.BOOLEAN, value: true }]],
  [],
];
function encodeWeek(b) {
  for (const day of week) {
    asn1.encodeOpeningTag(b, 0);
    for (const [time, value] of day) {
      asn1.encodeApplicationTime(b, time);
      asn1.bacappEncodeApplicationData(b, value);
    }
    asn1.encodeClosingTag(b, 0);
  }
}
function encodeReferences(b) {
  asn1.encodeContextObjectId(b, 0, OBJECT.ANALOG_VALUE, 3);
  asn1.encodeContextEnumerated(b, 1, 85);
  asn1.encodeContextObjectId(b, 0, OBJECT.BINARY_VALUE, 7);
  asn1.encodeContextEnumerated(b, 1, 85);
  asn1.encodeContextObjectId(b, 3, OBJECT.DEVICE, opt.device);
}

// ---- the objects in alarm, in the order of their summaries ----------------------------------
const stamp = (y, mo, d, h, mi, sec) => ({ type: TS.DATETIME, value: new Date(y, mo - 1, d, h, mi, sec) });
const alarms = [
  { type: OBJECT.ANALOG_INPUT, instance: 3, name: 'Supply temp', state: 3, acked: 0x06, stampsByProperty: true,
    stamps: [stamp(2024, 3, 5, 10, 15, 30), stamp(2024, 3, 1, 8, 0, 0), stamp(2024, 3, 4, 18, 0, 0)] },
  { type: OBJECT.BINARY_VALUE, instance: 7, name: 'Filter alarm', state: 2, acked: 0x00, stampsByProperty: false,
    stamps: [stamp(2024, 3, 5, 11, 0, 0), stamp(2024, 2, 1, 0, 0, 0), stamp(2024, 3, 2, 7, 45, 0)] },
  { type: OBJECT.ANALOG_VALUE, instance: 12, name: 'Pump fault', state: 1, acked: 0x05, stampsByProperty: true,
    stamps: [stamp(2024, 2, 20, 9, 0, 0), stamp(2024, 3, 5, 12, 30, 15), stamp(2024, 2, 21, 9, 0, 0)] },
];
const alarmOf = (o) => alarms.find((a) => a.type === o.type && a.instance === o.instance);
const transitionOf = (state) => (state === 0 ? 2 : state === 1 ? 1 : 0);  // to-normal, to-fault, to-offnormal

// ---- properties -----------------------------------------------------------------------------
const objects = new Map();
const add = (type, instance, props) => objects.set(`${type}:${instance}`, props);
const list = [{ type: OBJECT.DEVICE, instance: opt.device }, { type: OBJECT.TREND_LOG, instance: 1 },
              { type: OBJECT.SCHEDULE, instance: 1 }, ...alarms.map((a) => ({ type: a.type, instance: a.instance }))];
add(OBJECT.DEVICE, opt.device, {
  75: [{ type: T.OBJECTIDENTIFIER, value: { type: OBJECT.DEVICE, instance: opt.device } }],
  77: s('history-peer'), 76: list.map((value) => ({ type: T.OBJECTIDENTIFIER, value })),
});
add(OBJECT.TREND_LOG, 1, { 77: s('Zone temp log'), 141: u(opt.records), 145: u(opt.records) });
add(OBJECT.SCHEDULE, 1, {
  77: s('Occupancy'), 123: { raw: encodeWeek }, 174: [{ type: T.REAL, value: 19 }],
  32: { raw: (b) => { asn1.encodeApplicationDate(b, new Date(2024, 0, 1)); asn1.encodeApplicationDate(b, new Date(2024, 11, 31)); } },
  54: { raw: encodeReferences },
});
for (const a of alarms) {
  const props = { 77: s(a.name), 36: e(a.state), 0: [{ type: T.BIT_STRING, value: bits(3, a.acked) }] };
  if (a.stampsByProperty) props[130] = { raw: (b) => a.stamps.forEach((ts) => asn1.bacappEncodeTimestamp(b, ts)) };
  add(a.type, a.instance, props);
}

function lookup(objectId, propertyId) {
  const props = objects.get(`${objectId.type}:${objectId.instance}`);
  if (!props) return { error: UNKNOWN_OBJECT };
  if (!(propertyId in props)) return { error: UNKNOWN_PROPERTY };
  const value = props[propertyId];
  return value.raw ? { raw: value.raw } : { value };
}

// ---- the device -----------------------------------------------------------------------------
const client = new Client({ port: opt.port, interface: '127.0.0.1', broadcastAddress: '127.255.255.255',
                            reuseAddr: false });
client.on('error', (err) => { console.error(`peer error: ${err.message}`); process.exit(2); });
client.on('whoIs', () => {});
serveReads(client, lookup);

const complexAck = (receiver, service, invokeId, encode) => sendComplexAck(client, receiver, service, invokeId, encode);

client.on('readRange', (msg) => {
  const { objectId, property, requestType, position, count } = msg.payload;
  const sender = msg.header.sender;
  if (objectId.type !== OBJECT.TREND_LOG || objectId.instance !== 1)
    return client.errorResponse(sender, SERVICE.READ_RANGE, msg.invokeId, ...UNKNOWN_OBJECT);
  if (requestType !== ReadRangeType.BY_POSITION)
    return client.errorResponse(sender, SERVICE.READ_RANGE, msg.invokeId, SERVICES, OPTIONAL_FUNCTIONALITY_NOT_SUPPORTED);
  const [first, last] = recordRange(position, count);
  const items = { buffer: Buffer.alloc(1500), offset: 0 };
  for (let n = first; n <= last; n++) encodeRecord(items, n);
  const itemCount = Math.max(0, last - first + 1);
  const more = count > 0 ? last < Math.min(opt.records, position + count - 1) : first > Math.max(1, position + count + 1);
  const flags = bits(3, (first === 1 ? 1 : 0) | (last === opt.records ? 2 : 0) | (itemCount && more ? 4 : 0));
  complexAck(sender, SERVICE.READ_RANGE, msg.invokeId, (b) => services.readRange.encodeAcknowledge(
    b, objectId, property.id, property.index, flags, itemCount, items.buffer.subarray(0, items.offset),
    ReadRangeType.BY_POSITION, 0));
});

client.on('getAlarmSummary', (msg) => {
  complexAck(msg.header.sender, SERVICE.GET_ALARM_SUMMARY, msg.invokeId, (b) => {
    for (const a of alarms) {
      asn1.encodeApplicationObjectId(b, a.type, a.instance);
      asn1.encodeApplicationEnumerated(b, a.state);
      asn1.encodeApplicationBitstring(b, bits(3, a.acked));
    }
  });
});

client.on('getEventInformation', (msg) => {
  const after = msg.payload && msg.payload.lastReceivedObjectId;
  const start = after ? alarms.findIndex((a) => a.type === after.type && a.instance === after.instance) + 1 : 0;
  const events = alarms.slice(start).map((a) => ({
    objectId: { type: a.type, instance: a.instance }, eventState: a.state,
    acknowledgedTransitions: bits(3, a.acked), eventTimeStamps: a.stamps, notifyType: 0,
    eventEnable: bits(3, 0x07), eventPriorities: [3, 3, 3],
  }));
  complexAck(msg.header.sender, SERVICE.GET_EVENT_INFORMATION, msg.invokeId,
             (b) => services.getEventInformation.encodeAcknowledge(b, events, false));
});

client.on('alarmAcknowledge', (msg) => {
  const sender = msg.header.sender;
  const p = msg.payload;
  const refuse = (cls, code) => client.errorResponse(sender, SERVICE.ACKNOWLEDGE_ALARM, msg.invokeId, cls, code);
  const a = alarmOf(p.eventObjectId);
  if (!a) return refuse(...UNKNOWN_OBJECT);
  if (p.eventStateAcknowledged !== a.state) return refuse(SERVICES, INVALID_EVENT_STATE);
  const expected = a.stamps[transitionOf(a.state)].value;
  if (!(p.eventTimeStamp instanceof Date) || p.eventTimeStamp.getTime() !== expected.getTime())
    return refuse(SERVICES, INVALID_TIME_STAMP);
  a.acked |= 1 << transitionOf(a.state);
  console.log(`ACK ${a.type}:${a.instance} ${a.state} ${p.acknowledgeSource}`);
  client.simpleAckResponse(sender, SERVICE.ACKNOWLEDGE_ALARM, msg.invokeId);
});

// The socket binds right after construction; give it a moment rather than rely on an event.
setTimeout(() => console.log('READY'), 300);
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
setTimeout(() => process.exit(0), opt.lifetime * 1000);
