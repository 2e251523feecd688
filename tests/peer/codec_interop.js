// Independent peer for the BACnet codec's interoperability test, on loopback only.
//   node codec_interop.js device <port> <device-instance>
//     a device: answers Who-Is, ReadProperty, ReadPropertyMultiple, WriteProperty and
//     SubscribeCOV, and sends one UnconfirmedCOVNotification after each subscription.
//   node codec_interop.js client <own-port> <target-port>
//     a client: sends Who-Is, ReadProperty, ReadPropertyMultiple, WriteProperty, SubscribeCOV,
//     a ReadProperty of an unknown object and a ReadRange to 127.0.0.1:<target-port>, and prints
//     one line "RESULT <name> <json>" or "FAIL <name> <text>" per request, then "DONE".
// Prints "READY" once bound; exits when stdin closes or after 30 s at the latest.
'use strict';
const bacnet = require('@bacnet-js/client');
const Client = bacnet.default || bacnet.BACnetClient || bacnet;
const { ApplicationTag: T } = bacnet;

const [mode, a1, a2] = process.argv.slice(2);
const ownPort = Number(a1);
const client = new Client({ port: ownPort, interface: '127.0.0.1', broadcastAddress: '127.255.255.255',
                            reuseAddr: false, apduTimeout: 2000 });
client.on('error', (err) => { console.log(`FAIL socket ${err.message}`); process.exit(2); });
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
setTimeout(() => process.exit(0), 30000);

const READ_PROPERTY = 12;
const WRITE_PROPERTY = 15;
const SUBSCRIBE_COV = 5;

function device(deviceId) {
  const values = new Map([
    ['8:' + deviceId + ':77', [{ type: T.CHARACTER_STRING, value: 'codec-peer' }]],
    ['8:' + deviceId + ':76', [{ type: T.OBJECTIDENTIFIER, value: { type: 8, instance: deviceId } },
                               { type: T.OBJECTIDENTIFIER, value: { type: 0, instance: 1 } },
                               { type: T.OBJECTIDENTIFIER, value: { type: 2, instance: 1 } }]],
    ['0:1:77', [{ type: T.CHARACTER_STRING, value: 'Zone temp' }]],
    ['0:1:85', [{ type: T.REAL, value: 21.5 }]],
    ['0:1:117', [{ type: T.ENUMERATED, value: 62 }]],
    ['0:1:111', [{ type: T.BIT_STRING, value: { bitsUsed: 4, value: [0x02] } }]],
    ['2:1:85', [{ type: T.REAL, value: 0 }]],
  ]);
  const key = (o, p) => `${o.type}:${o.instance}:${p}`;
  client.on('whoIs', (msg) => client.iAmResponse(msg.header.sender, deviceId, 3, 260));
  client.on('readProperty', (msg) => {
    const { objectId, property } = msg.payload;
    const v = values.get(key(objectId, property.id));
    if (!v) return client.errorResponse(msg.header.sender, READ_PROPERTY, msg.invokeId, 2, 32);
    client.readPropertyResponse(msg.header.sender, msg.invokeId, objectId, property, v);
  });
  client.on('readPropertyMultiple', (msg) => {
    const out = msg.payload.properties.map(({ objectId, properties }) => ({
      objectId,
      values: properties.map((p) => {
        const v = values.get(key(objectId, p.id));
        return { property: { id: p.id, index: 0xffffffff },
                 value: v || [{ type: 0, value: { type: 'BacnetError', errorClass: 2, errorCode: 32 } }] };
      }),
    }));
    client.readPropertyMultipleResponse(msg.header.sender, msg.invokeId, out);
  });
  client.on('writeProperty', (msg) => {
    const { objectId, value } = msg.payload;
    values.set(key(objectId, value.property.id), value.value.map((x) => ({ type: x.type, value: x.value })));
    console.log(`WRITE ${JSON.stringify({ objectId, property: value.property.id, priority: value.priority,
                                          value: value.value.map((x) => x.value) })}`);
    client.simpleAckResponse(msg.header.sender, WRITE_PROPERTY, msg.invokeId);
  });
  client.on('subscribeCov', (msg) => {
    const p = msg.payload;
    console.log(`SUBSCRIBE ${JSON.stringify(p)}`);
    client.simpleAckResponse(msg.header.sender, SUBSCRIBE_COV, msg.invokeId);
    client.unconfirmedCOVNotification(msg.header.sender, p.subscriberProcessId, deviceId, p.monitoredObjectId,
                                      p.lifetime, [
      { property: { id: 85 }, value: values.get(key(p.monitoredObjectId, 85)) || [{ type: T.NULL, value: null }] },
      { property: { id: 111 }, value: [{ type: T.BIT_STRING, value: { bitsUsed: 4, value: [0] } }] },
    ]);
  });
}

async function run(name, f) {
  try {
    console.log(`RESULT ${name} ${JSON.stringify(await f())}`);
  } catch (err) {
    console.log(`FAIL ${name} ${err.message}`);
  }
}

async function asClient(targetPort) {
  const target = { address: `127.0.0.1:${targetPort}` };
  await run('iAm', () => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no I-Am')), 2000);
    client.on('iAm', (msg) => { clearTimeout(timer); resolve(msg.payload); });
    client.whoIs(target);
  }));
  const strip = (vs) => vs.map((v) => ({ type: v.type, value: v.value }));
  await run('readProperty', async () => strip((await client.readProperty(target, { type: 0, instance: 1 }, 85)).values));
  await run('readPropertyMultiple', async () => {
    const r = await client.readPropertyMultiple(target, [{ objectId: { type: 0, instance: 1 },
                                                           properties: [{ id: 77 }, { id: 85 }] }]);
    return r.values.map((o) => ({ objectId: o.objectId,
                                  values: o.values.map((p) => ({ id: p.id, value: strip(p.value) })) }));
  });
  await run('writeProperty', async () => {
    await client.writeProperty(target, { type: 2, instance: 1 }, 85, [{ type: T.REAL, value: 42.5 }], { priority: 8 });
    return 'ok';
  });
  await run('subscribeCov', async () => {
    await client.subscribeCov(target, { type: 0, instance: 1 }, 7, false, false, 300);
    return 'ok';
  });
  await run('unknownObject', async () => strip((await client.readProperty(target, { type: 0, instance: 99 }, 85)).values));
  await run('readRange', async () => client.readRange(target, { type: 20, instance: 1 }, 1, 10));
  console.log('DONE');
}

if (mode === 'device') {
  device(Number(a2));
  setTimeout(() => console.log('READY'), 300);
} else if (mode === 'client') {
  setTimeout(() => { console.log('READY'); asClient(Number(a2)); }, 300);
} else {
  console.log(`FAIL usage unknown mode ${mode}`);
  process.exit(2);
}
