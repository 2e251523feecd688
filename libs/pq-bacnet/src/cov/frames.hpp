// The COV module's two invoke-id counters and the acknowledgement of a confirmed notification.
#pragma once

#include <cstdint>
#include <optional>

#include <bacnet/error.hpp>
#include <bacnet/npdu.hpp>

#include "exchange/exchange.hpp"

namespace pq_bacnet::cov {

// Every SubscribeCOV takes the next value (first 10), every cancellation the other (first 50).
// No answer is matched against them: the listener sends and does not wait.
extern exchange::InvokeCounter COV_INVOKE_ID;
extern exchange::InvokeCounter UNSUB_INVOKE_ID;

// The Simple-ACK of a ConfirmedCOVNotification: 0x81 0x0A len, NPDU (routed back to `source`
// when the notification came through a router), 0x20 invoke id 0x01.
bacnet::Result<bacnet::Bytes> notification_ack_frame(std::uint8_t invoke_id,
                                                     const std::optional<bacnet::NetworkAddress>& source);

}  // namespace pq_bacnet::cov
