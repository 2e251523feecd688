// Reads Trend Log 1 of a device as the trend-log dialog does, pages from the newest record
// backwards, with @bacnet-js/client as the client: the reference for the trend-log benchmark.
//   node trend_reader.js --port <own port> --device-port <port> [--records 1000] [--page 60] [--rounds 1]
// Prints "ROUND <nanoseconds> <records>" for each round, then "DONE"; "FAIL <text>" on an error.
// Exits when stdin closes or after 60 s at the latest.
'use strict';
const bacnet = require('@bacnet-js/client');

const Client = bacnet.default || bacnet.BACnetClient || bacnet;
const opt = { port: NaN, 'device-port': NaN, records: 1000, page: 60, rounds: 1 };
const argv = process.argv.slice(2);
for (let i = 0; i + 1 < argv.length; i += 2) opt[argv[i].replace(/^--/, '')] = Number(argv[i + 1]);

const client = new Client({ port: opt.port, interface: '127.0.0.1', broadcastAddress: '127.255.255.255',
                            reuseAddr: false, apduTimeout: 6000 });
client.on('error', (err) => { console.log(`FAIL ${err.message}`); process.exit(2); });
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
setTimeout(() => process.exit(0), 60000);

const device = { address: `127.0.0.1:${opt['device-port']}` };
(async () => {
  try {
    for (let round = 0; round < opt.rounds; round++) {
      let records = 0;
      const start = process.hrtime.bigint();
      for (let index = opt.records; index >= 1; index -= opt.page) {
        const page = await client.readRange(device, { type: 20, instance: 1 }, index, -opt.page);
        records += page.itemCount;
      }
      console.log(`ROUND ${process.hrtime.bigint() - start} ${records}`);
    }
    console.log('DONE');
  } catch (err) {
    console.log(`FAIL ${err.message}`);
  }
  client.close();
})();
