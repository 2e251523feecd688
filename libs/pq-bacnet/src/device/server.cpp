#include "server.hpp"

#include <bacnet/apdu.hpp>
#include <bacnet/datagram.hpp>
#include <bacnet/tables.hpp>

#include "frame.hpp"
#include "requests.hpp"

namespace pq_bacnet::device {

namespace {

// The largest APDU the requester takes; reserved codes are held to the BACnet/IP maximum.
constexpr std::size_t kLargestApdu = 1476;
std::size_t max_apdu_of(const bacnet::Apdu& request) {
  return bacnet::max_apdu_length_from_code(request.max_apdu_code).value_or(kLargestApdu);
}

// BVLC, a network header naming a destination with the longest MAC, and the largest APDU: what
// an answer that is sent can take, so one reservation holds it.
constexpr std::size_t kLargestFrame = bacnet::kBvlcHeaderSize + 2 + 3 + 255 + 1 + kLargestApdu;

// Appends the answer's APDU to `out`; false when nothing is sent.
bool answer(DeviceState& state, const bacnet::Apdu& apdu, const bacnet::Endpoint& sender, Clock::time_point now,
            const WriteCallback& on_write, bacnet::Bytes& out) {
  const std::size_t start = out.size();
  switch (apdu.type) {
    case bacnet::PduType::UnconfirmedRequest:
      if (apdu.service_choice != bacnet::unconfirmed_service::who_is) return false;
      return answer_who_is(state.identity, apdu.data, out);
    case bacnet::PduType::ConfirmedRequest:
      answer_confirmed(state, apdu, sender, now, on_write, out);
      // Never sent larger than the requester takes: the device does not segment.
      if (out.size() - start > max_apdu_of(apdu)) {
        out.resize(start);
        bacnet::encode_abort(out, true, apdu.invoke_id, bacnet::abort_reason::segmentation_not_supported);
      }
      return true;
    default:
      return false;  // acknowledgements, errors and the like are not for the device
  }
}

}  // namespace

std::optional<bacnet::Endpoint> answer_datagram(DeviceState& state, bacnet::ByteSpan datagram,
                                                const bacnet::Endpoint& source, Clock::time_point now,
                                                const WriteCallback& on_write, bacnet::Bytes& out) {
  // Of the network header only the routing fields are used: the reply-expected bit and the
  // priority are not.
  auto request = bacnet::unwrap_datagram(datagram, bacnet::BvlcLength::at_most);
  if (!request || !for_this_device(request->npdu)) return std::nullopt;
  auto apdu = bacnet::decode_apdu(request->apdu);
  if (!apdu) return std::nullopt;
  // A BBMD forwards broadcasts only: what else comes forwarded was aimed, not relayed.
  if (request->forwarded_from && (apdu->type != bacnet::PduType::UnconfirmedRequest ||
                                  apdu->service_choice != bacnet::unconfirmed_service::who_is))
    return std::nullopt;
  const bacnet::Endpoint sender = bacnet::origin_of(request->forwarded_from, source);
  if (!may_answer(sender, source, state.port, state.host, now)) return std::nullopt;
  out.reserve(kLargestFrame);
  if (!begin_unicast_frame(out, request->npdu.source)) return std::nullopt;
  if (!answer(state, *apdu, sender, now, on_write, out)) return std::nullopt;
  if (!end_unicast_frame(out)) return std::nullopt;
  return sender;
}

std::optional<Reply> handle_datagram(DeviceState& state, bacnet::ByteSpan datagram, const bacnet::Endpoint& source,
                                     Clock::time_point now, const WriteCallback& on_write) {
  bacnet::Bytes out;
  auto to = answer_datagram(state, datagram, source, now, on_write, out);
  if (!to) return std::nullopt;
  return Reply{std::move(out), *to};
}

}  // namespace pq_bacnet::device
