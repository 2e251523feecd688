// The exchange's refusal step: a device's Error, Reject or Abort for the request, as data and
// as the error that ends the exchange.
#pragma once

#include <cstdint>

#include <bacnet/apdu.hpp>
#include <bacnet/endpoint.hpp>

#include "exchange/exchange.hpp"

namespace pq_bacnet::exchange {

// `apdu` is an Error, Reject or Abort.
Refusal refusal_of(const bacnet::Apdu& apdu);
// ReadFailed, or WriteFailed for a writing service: "BACnet Error from {target}: class ..., code ...".
ProtocolError refusal_error(const bacnet::Apdu& apdu, std::uint8_t service, const bacnet::Endpoint& target);

}  // namespace pq_bacnet::exchange
