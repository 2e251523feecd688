// ReadProperty and ReadPropertyMultiple answers for a peer device script, from one lookup
// function: lookup(objectId, propertyId, arrayIndex) gives { value: [...] }, { error: [class, code] }
// or, for a value the peer library has no encoder for, { raw: (buffer) => ... } that writes the
// value's tagged octets (ReadProperty only; ReadPropertyMultiple answers it with unknown-property).
'use strict';
const asn1 = require('@bacnet-js/client/dist/lib/asn1');
const apdu = require('@bacnet-js/client/dist/lib/apdu');
const npdu = require('@bacnet-js/client/dist/lib/npdu');
const { PduType, NpduControlPriority } = require('@bacnet-js/client');

const READ_PROPERTY = 12;
const ARRAY_ALL = 0xffffffff;
const UNKNOWN_PROPERTY = [2, 32];

// A Complex-ACK whose service data `encode(buffer)` writes with the peer library's encoders.
function complexAck(client, receiver, service, invokeId, encode) {
  const b = client._getApduBuffer(receiver);
  npdu.encode(b, NpduControlPriority.NORMAL_MESSAGE, receiver);
  apdu.encodeComplexAck(b, PduType.COMPLEX_ACK, service, invokeId);
  encode(b);
  client.sendBvlc(receiver, b);
}

function rawReadPropertyResponse(client, receiver, invokeId, objectId, property, encode) {
  complexAck(client, receiver, READ_PROPERTY, invokeId, (b) => {
    asn1.encodeContextObjectId(b, 0, objectId.type, objectId.instance);
    asn1.encodeContextEnumerated(b, 1, property.id);
    if (property.index !== undefined && property.index !== ARRAY_ALL) asn1.encodeContextUnsigned(b, 2, property.index);
    asn1.encodeOpeningTag(b, 3);
    encode(b);
    asn1.encodeClosingTag(b, 3);
  });
}

function serveReads(client, lookup) {
  client.on('readProperty', (msg) => {
    const sender = msg.header.sender;
    const { objectId, property } = msg.payload;
    const r = lookup(objectId, property.id, property.index);
    if (r.error) return client.errorResponse(sender, READ_PROPERTY, msg.invokeId, r.error[0], r.error[1]);
    if (r.raw) return rawReadPropertyResponse(client, sender, msg.invokeId, objectId, property, r.raw);
    client.readPropertyResponse(sender, msg.invokeId, objectId, property, r.value);
  });
  client.on('readPropertyMultiple', (msg) => {
    const sender = msg.header.sender;
    const values = msg.payload.properties.map(({ objectId, properties }) => ({
      objectId,
      values: properties.map((p) => {
        let r = lookup(objectId, p.id, p.index);
        if (r.raw) r = { error: UNKNOWN_PROPERTY };
        const value = r.error
          ? [{ type: 0, value: { type: 'BacnetError', errorClass: r.error[0], errorCode: r.error[1] } }]
          : r.value;
        return { property: { id: p.id, index: ARRAY_ALL }, value };
      }),
    }));
    client.readPropertyMultipleResponse(sender, msg.invokeId, values);
  });
}

module.exports = { serveReads, complexAck, ARRAY_ALL };
