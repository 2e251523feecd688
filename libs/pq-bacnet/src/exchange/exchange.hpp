// The confirmed-request exchange: one BVLC/NPDU/APDU frame sent once, then the answer with the
// same invoke id and, where the answer names one, the same service choice, from exactly the
// target's socket address, until a deadline. Each module that
// sends confirmed requests defines its own row (invoke-id counter, deadline, receive time-out,
// accepted answers, texts) next to the code that uses it:
//
//   // client/client_exchange.cpp: the client's row; its deadline comes with each request
//   exchange::InvokeCounter NEXT_INVOKE_ID{0};
//   const exchange::Row kClientRow{&NEXT_INVOKE_ID, std::nullopt, std::nullopt, true,
//                                  "Send: ", "Recv: ", "BACnet confirmed request timeout for "};
//   auto ack = exchange::send_confirmed(kClientRow, socket, target, {service, request, {}, 6000ms});
//
// The deadline holds: no receive waits past it (the socket's time-out is cut to the time left
// and put back afterwards). A device's Error, Reject or Abort for the request ends the exchange
// at once (ReadFailed, or WriteFailed for writing services). A segmented Complex-ACK is
// reassembled with Segment-ACKs within the same deadline; the answer is then the joined service
// data. A Complex-ACK for a service that answers with a Simple-ACK alone (is_write_service) is
// ignored like any other stray datagram.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include <bacnet/apdu.hpp>
#include <bacnet/endpoint.hpp>
#include <bacnet/error.hpp>
#include <bacnet/udp_socket.hpp>

#include "pq_bacnet/outcome.hpp"

namespace pq_bacnet::exchange {

using InvokeCounter = std::atomic<std::uint8_t>;

// WriteProperty, WritePropertyMultiple, AcknowledgeAlarm, SubscribeCOV: services that change the
// device. They answer with a Simple-ACK alone, and a refusal of one is a WriteFailed.
bool is_write_service(std::uint8_t service);

// The counter's value, advanced by one in the same step (255 wraps to 0).
std::uint8_t take_invoke_id(InvokeCounter& counter);

struct Row {
  InvokeCounter* counter = nullptr;                   // the row's own counter; null: the caller passes the invoke id
  std::optional<std::chrono::milliseconds> deadline;  // null: the caller passes it
  std::optional<std::chrono::milliseconds> receive_timeout;  // set before sending; null: caller's
  bool accepts_simple_ack = true;  // also for a service that answers with data (the answer is then empty)
  std::string_view send_text;      // followed by the system's error text
  std::string_view recv_text;      // followed by the system's error text
  std::string_view deadline_text;  // followed by the target address
};

struct Request {
  std::uint8_t service_choice = 0;
  bacnet::ByteSpan service_request;
  std::optional<std::uint8_t> invoke_id;              // required by rows without a counter
  std::optional<std::chrono::milliseconds> deadline;  // required by rows without a deadline
};

// A device's refusal of the request, as data.
struct Refusal {
  bacnet::PduType type = bacnet::PduType::Error;  // Error, Reject or Abort
  std::uint32_t error_class = 0;                  // Error only
  std::uint32_t error_code = 0;                   // Error only
  std::uint8_t reason = 0;                        // Reject and Abort
};

// Service-ACK data of the Complex-ACK (all segments), empty for a Simple-ACK. When the device
// refuses the request and `refusal` is given, it also receives the refusal as data.
Outcome<bacnet::Bytes> send_confirmed(const Row& row, bacnet::UdpSocket& socket, const bacnet::Endpoint& target,
                                      const Request& request, std::optional<Refusal>* refusal = nullptr);

// 0x81 0x0A len, 0x01 0x04, 0x02 0x05 id service, request.
bacnet::Result<bacnet::Bytes> build_request_frame(std::uint8_t invoke_id, std::uint8_t service_choice,
                                                  bacnet::ByteSpan service_request);

inline constexpr std::size_t kReceiveBufferSize = 1500;

}  // namespace pq_bacnet::exchange
