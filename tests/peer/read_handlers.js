// ReadProperty and ReadPropertyMultiple answers for a peer device script, from one lookup
// function: lookup(objectId, propertyId, arrayIndex) gives { value: [...] } or { error: [class, code] }.
'use strict';
const READ_PROPERTY = 12;
const ARRAY_ALL = 0xffffffff;

function serveReads(client, lookup) {
  client.on('readProperty', (msg) => {
    const sender = msg.header.sender;
    const { objectId, property } = msg.payload;
    const r = lookup(objectId, property.id, property.index);
    if (r.error) return client.errorResponse(sender, READ_PROPERTY, msg.invokeId, r.error[0], r.error[1]);
    client.readPropertyResponse(sender, msg.invokeId, objectId, property, r.value);
  });
  client.on('readPropertyMultiple', (msg) => {
    const sender = msg.header.sender;
    const values = msg.payload.properties.map(({ objectId, properties }) => ({
      objectId,
      values: properties.map((p) => {
        const r = lookup(objectId, p.id, p.index);
        const value = r.error
          ? [{ type: 0, value: { type: 'BacnetError', errorClass: r.error[0], errorCode: r.error[1] } }]
          : r.value;
        return { property: { id: p.id, index: ARRAY_ALL }, value };
      }),
    }));
    client.readPropertyMultipleResponse(sender, msg.invokeId, values);
  });
}

module.exports = { serveReads, ARRAY_ALL };
