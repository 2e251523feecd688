// A BACnet/IP device that keeps COV subscriptions and notifies its subscribers, for the COV
// listener's tests (run inside a network namespace the test makes).
// Usage: node cov_device.js <address> <port> <device-instance>
// Objects: Analog Value 1 (Present_Value REAL 21.5) and Binary Value 2 (Present_Value 0). After
// each subscription it sends the initial notification, and after each WriteProperty of an
// object's Present_Value one notification to every subscriber of that object: unconfirmed, or
// confirmed (sent once, never repeated) when the subscription asked for it. It prints one line
// per event:
//   SUBSCRIBE {"process":1,"object":"2:1","confirmed":false,"lifetime":3600,"from":"10.250.0.1"}
//   CANCEL {"process":1,"object":"2:1","from":"10.250.0.1"}
//   NOTIFY {"process":1,"object":"2:1","value":21.5,"confirmed":false}
//   ACKED {"process":1,"object":"2:1","value":21.5}  or  NOACK {...}  (confirmed ones)
// Prints "READY" once bound; exits when stdin closes or after 60 s at the latest.
'use strict';
const bacnet = require('@bacnet-js/client');
const Client = bacnet.default || bacnet.BACnetClient || bacnet;
const { ApplicationTag: T } = bacnet;
const { serveReads } = require('./read_handlers');

const [address, portText, deviceText] = process.argv.slice(2);
const port = Number(portText);
const deviceId = Number(deviceText);
const SERVICE = { SUBSCRIBE_COV: 5, WRITE_PROPERTY: 15 };
const PRESENT_VALUE = 85;
const STATUS_FLAGS = 111;

const key = (o) => `${o.type}:${o.instance}`;
const objects = new Map([
  [key({ type: 8, instance: deviceId }), { 75: [{ type: T.OBJECTIDENTIFIER, value: { type: 8, instance: deviceId } }] }],
  ['2:1', { 85: [{ type: T.REAL, value: 21.5 }] }],
  ['5:2', { 85: [{ type: T.ENUMERATED, value: 0 }] }],
]);
const subscriptions = new Map();  // sender|process|object -> { sender, process, objectId, confirmed }

function lookup(objectId, propertyId) {
  const props = objects.get(key(objectId));
  if (!props) return { error: [1, 31] };
  if (!(propertyId in props)) return { error: [2, 32] };
  return { value: props[propertyId] };
}

const client = new Client({ port, interface: address, broadcastAddress: address, reuseAddr: false,
                            apduTimeout: 2000 });
client.on('error', (e) => { console.error(`peer error: ${e.message}`); process.exit(2); });
client.on('whoIs', () => {});
serveReads(client, lookup);

function notify(s) {
  const value = objects.get(key(s.objectId))[PRESENT_VALUE];
  const values = [
    { property: { id: PRESENT_VALUE }, value },
    { property: { id: STATUS_FLAGS }, value: [{ type: T.BIT_STRING, value: { bitsUsed: 4, value: [0] } }] },
  ];
  const line = { process: s.process, object: key(s.objectId), value: value[0].value };
  console.log(`NOTIFY ${JSON.stringify({ ...line, confirmed: s.confirmed })}`);
  if (!s.confirmed) {
    client.unconfirmedCOVNotification(s.sender, s.process, deviceId, s.objectId, 3600, values);
    return;
  }
  client.confirmedCOVNotification(s.sender, s.objectId, s.process, deviceId, 3600, values)
    .then(() => console.log(`ACKED ${JSON.stringify(line)}`))
    .catch(() => console.log(`NOACK ${JSON.stringify(line)}`));
}

client.on('subscribeCov', (msg) => {
  const sender = msg.header.sender;
  const p = msg.payload;
  const id = `${sender.address}|${p.subscriberProcessId}|${key(p.monitoredObjectId)}`;
  const line = { process: p.subscriberProcessId, object: key(p.monitoredObjectId), from: sender.address };
  client.simpleAckResponse(sender, SERVICE.SUBSCRIBE_COV, msg.invokeId);
  if (p.cancellationRequest) {
    subscriptions.delete(id);
    console.log(`CANCEL ${JSON.stringify(line)}`);
    return;
  }
  const s = { sender, process: p.subscriberProcessId, objectId: p.monitoredObjectId,
              confirmed: p.issueConfirmedNotifications };
  subscriptions.set(id, s);
  console.log(`SUBSCRIBE ${JSON.stringify({ ...line, confirmed: s.confirmed, lifetime: p.lifetime })}`);
  notify(s);
});

client.on('writeProperty', (msg) => {
  const sender = msg.header.sender;
  const { objectId, value } = msg.payload;
  const r = lookup(objectId, value.property.id);
  if (r.error) return client.errorResponse(sender, SERVICE.WRITE_PROPERTY, msg.invokeId, r.error[0], r.error[1]);
  objects.get(key(objectId))[value.property.id] = value.value.map((v) => ({ type: v.type, value: v.value }));
  client.simpleAckResponse(sender, SERVICE.WRITE_PROPERTY, msg.invokeId);
  if (value.property.id !== PRESENT_VALUE) return;
  for (const s of subscriptions.values()) if (key(s.objectId) === key(objectId)) notify(s);
});

setTimeout(() => console.log('READY'), 300);
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
setTimeout(() => process.exit(0), 60000);
