// A client of the simulated device for its interoperability test, on loopback only.
//   node sim_client.js <own-port> <device-port> <device-instance> <subscription-capacity>
// The device holds "sat" (Analog Input 1), "fan" (Binary Value 2), Analog Values 1000 and up
// (with those two, one point more than its subscription table holds) and "mode" (Multi-state
// Value 7 at 2.6). Prints one line "RESULT <name> <json>" or
// "FAIL <name> <text>" per step, then "DONE". Prints "READY" once bound; exits when stdin closes
// or after 50 s at the latest.
'use strict';
const bacnet = require('@bacnet-js/client');
const Client = bacnet.default || bacnet.BACnetClient || bacnet;
const { ApplicationTag: T } = bacnet;

const [ownPort, devicePort, deviceId, capacity] = process.argv.slice(2).map(Number);
const client = new Client({ port: ownPort, interface: '127.0.0.1', broadcastAddress: '127.255.255.255',
                            reuseAddr: false, apduTimeout: 2000 });
client.on('error', (err) => { console.log(`FAIL socket ${err.message}`); process.exit(2); });
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
setTimeout(() => process.exit(0), 50000);

const target = { address: `127.0.0.1:${devicePort}` };
const SAT = { type: 0, instance: 1 };
const FAN = { type: 5, instance: 2 };
const DEVICE = { type: 8, instance: deviceId };
const MODE = { type: 19, instance: 7 };
const ANY_DEVICE = { type: 8, instance: 4194303 };  // the Device object of a device not yet known
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const strip = (vs) => vs.map((v) => ({ type: v.type, value: v.value }));

async function run(name, f) {
  try {
    console.log(`RESULT ${name} ${JSON.stringify(await f())}`);
  } catch (err) {
    console.log(`FAIL ${name} ${err.message}`);
  }
}

// The I-Am of the device, or 'none' when it does not answer within a second.
function whoIs(range) {
  return new Promise((resolve) => {
    const timer = setTimeout(() => { client.removeListener('iAm', heard); resolve('none'); }, 1000);
    function heard(msg) {
      clearTimeout(timer);
      client.removeListener('iAm', heard);
      const { deviceId: id, maxApdu, segmentation, vendorId } = msg.payload;
      resolve({ deviceId: id, maxApdu, segmentation, vendorId });
    }
    client.on('iAm', heard);
    if (range) client.whoIs(target, range); else client.whoIs(target);
  });
}

const read = async (object, property, options) =>
  strip((await client.readProperty(target, object, property, options)).values);
const rpm = async (specs, options) => (await client.readPropertyMultiple(target, specs, options)).values.map(
  (o) => ({ objectId: o.objectId, values: o.values.map((p) => ({ id: p.id, value: strip(p.value) })) }));
const write = async (object, property, values, priority = 8) => {
  await client.writeProperty(target, object, property, values, { priority });
  return 'ok';
};
const subscribe = async (object, lifetime) => {
  await client.subscribeCov(target, object, 7, false, false, lifetime);
  return 'ok';
};

async function main() {
  await run('whoIs', () => whoIs());
  await run('whoIsInRange', () => whoIs({ lowLimit: deviceId - 10, highLimit: deviceId + 10 }));
  await run('whoIsOutOfRange', () => whoIs({ lowLimit: deviceId + 1, highLimit: deviceId + 100 }));
  await run('readProperty', () => read(SAT, 85));
  await run('objectListLength', () => read(DEVICE, 76, { arrayIndex: 0 }));
  await run('wildcardRead', async () => {
    const answer = await client.readProperty(target, ANY_DEVICE, 75);
    return { objectId: answer.objectId, values: strip(answer.values) };
  });
  await run('wildcardRpm', () => rpm([{ objectId: ANY_DEVICE, properties: [{ id: 75 }, { id: 77 }] }]));
  await run('readPropertyMultiple', () => rpm([{ objectId: SAT, properties: [{ id: 77 }, { id: 85 }] },
                                               { objectId: FAN, properties: [{ id: 85 }] }]));
  await run('rpmAccessErrors', () => rpm([{ objectId: SAT, properties: [{ id: 70 }, { id: 85 }] },
                                          { objectId: { type: 0, instance: 99 }, properties: [{ id: 8 }] }]));
  await run('unitsOfABinaryPoint', () => read(FAN, 117));
  await run('unitsWithoutAUnit', () => read({ type: 2, instance: 1000 }, 117));
  await run('multiStatePresentValue', () => read(MODE, 85));
  await run('deviceProtocol', async () => (await rpm([{ objectId: DEVICE, properties:
    [11, 12, 30, 62, 73, 96, 97, 107, 139].map((id) => ({ id })) }]))[0].values.map((p) => [p.id, p.value]));
  // Drawn from the objects: only its type is fixed.
  await run('databaseRevision', async () => (await read(DEVICE, 155)).map((v) => v.type));
  await run('covIncrement', () => read(SAT, 22));
  await run('numberOfStates', () => read(MODE, 74));
  await run('readAll', async () => (await rpm([{ objectId: SAT, properties: [{ id: 8 }] }]))[0].values.map((p) => p.id));
  // Through a router: for another network, or for every network.
  await run('readForNetwork7', async () => strip((await client.readProperty({ ...target, net: 7, adr: [10] }, SAT, 85)).values));
  await run('readForEveryNetwork', async () =>
    strip((await client.readProperty({ ...target, net: 0xffff }, SAT, 85)).values));
  await run('writeProperty', () => write(SAT, 85, [{ type: T.REAL, value: 42.5 }]));
  await run('readAfterWrite', () => read(SAT, 85));
  await run('unknownObject', () => read({ type: 0, instance: 99 }, 85));
  await run('unknownProperty', () => read(SAT, 70));
  await run('invalidArrayIndex', () => read(DEVICE, 76, { arrayIndex: capacity + 4 }));
  await run('readIndexOnPresentValue', () => read(SAT, 85, { arrayIndex: 1 }));
  await run('rpmIndexOnPresentValue', () => rpm([{ objectId: SAT, properties: [{ id: 85, index: 1 }] }]));
  await run('writeIndexOnPresentValue', () => client.writeProperty(target, SAT, 85, [{ type: T.REAL, value: 7 }],
                                                                   { arrayIndex: 3, priority: 8 }).then(() => 'ok'));
  await run('writeNotWritable', () => write(SAT, 77, [{ type: T.CHARACTER_STRING, value: 'x' }]));
  await run('writeWrongType', () => write(SAT, 85, [{ type: T.CHARACTER_STRING, value: 'x' }]));
  await run('writeOutOfService', () => write(SAT, 81, [{ type: T.BOOLEAN, value: true }]));
  await run('writeUnknownObject', () => write({ type: 0, instance: 99 }, 85, [{ type: T.REAL, value: 1 }]));
  await run('writeRealToABinaryPoint', () => write(FAN, 85, [{ type: T.REAL, value: 12.5 }]));
  await run('writeEnumerated2ToABinaryPoint', () => write(FAN, 85, [{ type: T.ENUMERATED, value: 2 }]));
  await run('writeState0', () => write(MODE, 85, [{ type: T.UNSIGNED_INTEGER, value: 0 }]));
  await run('writeRealToAMultiStatePoint', () => write(MODE, 85, [{ type: T.REAL, value: 2 }]));
  await run('readAfterRefusedStates', () => rpm([{ objectId: FAN, properties: [{ id: 85 }] },
                                                 { objectId: MODE, properties: [{ id: 85 }] }]));
  await run('writeState5', () => write(MODE, 85, [{ type: T.UNSIGNED_INTEGER, value: 5 }]));
  await run('writeAboveTheStates', () => write(MODE, 85, [{ type: T.UNSIGNED_INTEGER, value: 7 }]));
  await run('readAfterState5', () => read(MODE, 85));
  await run('relinquish', () => write(SAT, 85, [{ type: T.NULL }]));
  await run('writeAtPriority17', () => write(SAT, 85, [{ type: T.REAL, value: 1 }], 17));
  await run('writeAtPriority16', () => write(SAT, 85, [{ type: T.REAL, value: 42.5 }], 16));
  await run('readAfterRefusedWrites', () => read(SAT, 85));
  await run('tooLargeForTheAsker', () => rpm([{ objectId: DEVICE, properties: [{ id: 8 }] }], { maxApdu: 1 }));  // 128 octets
  await run('readRange', () => client.readRange(target, { type: 20, instance: 1 }, 1, 10));
  await run('subscribeCov', () => subscribe(SAT, 300));
  await run('subscribeUnknownObject', () => subscribe({ type: 0, instance: 99 }, 300));

  // Fill the table with short subscriptions; the one beyond is refused until they expire.
  const filler = (i) => ({ type: 2, instance: 1000 + i });
  await run('fillTable', async () => {
    const objects = [SAT, FAN];
    for (let i = 0; objects.length < capacity; ++i) objects.push(filler(i));
    for (const o of objects) await subscribe(o, 1);
    return objects.length;
  });
  await run('beyondTheTable', () => subscribe(filler(capacity - 2), 0));
  await sleep(2500);
  await run('afterExpiry', () => subscribe(filler(capacity - 2), 0));
  console.log('DONE');
}

setTimeout(() => { console.log('READY'); main(); }, 300);
