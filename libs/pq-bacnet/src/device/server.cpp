#include "server.hpp"

#include <bacnet/apdu.hpp>
#include <bacnet/datagram.hpp>
#include <bacnet/tables.hpp>

#include "frame.hpp"
#include "requests.hpp"

namespace pq_bacnet::device {

namespace {

// The largest APDU the requester takes; reserved codes are held to the BACnet/IP maximum.
std::size_t max_apdu_of(const bacnet::Apdu& request) {
  return bacnet::max_apdu_length_from_code(request.max_apdu_code).value_or(1476);
}

std::optional<bacnet::Bytes> answer(DeviceState& state, const bacnet::Apdu& apdu, const bacnet::Endpoint& sender,
                                    Clock::time_point now, const WriteCallback& on_write) {
  switch (apdu.type) {
    case bacnet::PduType::UnconfirmedRequest:
      if (apdu.service_choice != bacnet::unconfirmed_service::who_is) return std::nullopt;
      return answer_who_is(state.identity, apdu.data);
    case bacnet::PduType::ConfirmedRequest: {
      auto out = answer_confirmed(state, apdu, sender, now, on_write);
      // Never sent larger than the requester takes: the device does not segment.
      if (out.size() > max_apdu_of(apdu)) {
        out.clear();
        bacnet::encode_abort(out, true, apdu.invoke_id, bacnet::abort_reason::segmentation_not_supported);
      }
      return out;
    }
    default: return std::nullopt;  // acknowledgements, errors and the like are not for the device
  }
}

}  // namespace

std::optional<Reply> handle_datagram(DeviceState& state, bacnet::ByteSpan datagram, const bacnet::Endpoint& source,
                                     Clock::time_point now, const WriteCallback& on_write) {
  // Of the network header only the routing fields are used: the reply-expected bit and the
  // priority are not.
  auto request = bacnet::unwrap_datagram(datagram, bacnet::BvlcLength::at_most);
  if (!request || !for_this_device(request->npdu)) return std::nullopt;
  auto apdu = bacnet::decode_apdu(request->apdu);
  if (!apdu) return std::nullopt;
  const bacnet::Endpoint sender = bacnet::origin_of(request->forwarded_from, source);
  auto out = answer(state, *apdu, sender, now, on_write);
  if (!out) return std::nullopt;
  auto frame = wrap_apdu_unicast(*out, request->npdu.source);
  if (!frame) return std::nullopt;
  return Reply{std::move(*frame), sender};
}

}  // namespace pq_bacnet::device
