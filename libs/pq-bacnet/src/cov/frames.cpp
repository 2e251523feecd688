// SubscribeCOV and its cancellation, frame by frame.
#include "cov/frames.hpp"

#include <string>

#include <bacnet/apdu.hpp>
#include <bacnet/bvlc.hpp>
#include <bacnet/object_id.hpp>
#include <bacnet/services/cov.hpp>

#include "object_instance.hpp"
#include "pq_bacnet/cov.hpp"
#include "pq_bacnet/helpers.hpp"

namespace pq_bacnet::cov {

// Subscriptions take ids from the first counter and cancellations from the second, each advancing
// separately.
exchange::InvokeCounter COV_INVOKE_ID{10};
exchange::InvokeCounter UNSUB_INVOKE_ID{50};

// Builds a SubscribeCOV frame for both subscribing and cancelling; with both optional fields
// absent, the request is the cancellation form.
Outcome<bacnet::Bytes> build_cov_frame(std::uint8_t invoke_id, std::uint32_t subscriber_process_id,
                                       std::string_view object_type, std::uint32_t object_instance,
                                       std::optional<bool> issue_confirmed_notifications,
                                       std::optional<std::uint32_t> lifetime) {
  const auto type = helpers::object_type_from_str(object_type);
  // An unknown object type is refused before any frame is built.
  if (!type) return tv::unexpected(ProtocolError::invalid_config("Unknown object type: " + std::string(object_type)));
  // Refused here rather than left out of the frame: a subscription without its object would
  // reach the device as a request for nothing.
  if (auto valid = detail::check_instance(object_instance); !valid) return tv::unexpected(std::move(valid.error()));
  const bacnet::SubscribeCovRequest request{
      subscriber_process_id, {*type, object_instance}, issue_confirmed_notifications, lifetime};
  auto data = bacnet::encode_subscribe_cov_request(request);
  // An encode failure is reported as a configuration error, because it comes from the request's
  // fields.
  if (!data) return tv::unexpected(ProtocolError::invalid_config(data.error().message));
  // Adds the confirmed-request header with this invoke id around the encoded service data.
  auto frame = exchange::build_request_frame(invoke_id, bacnet::confirmed_service::subscribe_cov, *data);
  if (!frame) return tv::unexpected(ProtocolError::protocol(frame.error().message));
  return std::move(*frame);
}

Outcome<bacnet::Bytes> build_subscribe_cov_frame(std::uint32_t subscriber_process_id, std::string_view object_type,
                                                 std::uint32_t object_instance, bool confirmed,
                                                 std::uint32_t lifetime) {
  const auto invoke_id = exchange::take_invoke_id(COV_INVOKE_ID);
  return build_cov_frame(invoke_id, subscriber_process_id, object_type, object_instance, confirmed,
                         lifetime == 0 ? std::nullopt : std::optional<std::uint32_t>(lifetime));
}

Outcome<bacnet::Bytes> build_cancel_cov_frame(std::uint32_t subscriber_process_id, std::string_view object_type,
                                              std::uint32_t object_instance) {
  const auto invoke_id = exchange::take_invoke_id(UNSUB_INVOKE_ID);
  // Leaving out both the confirmed flag and the lifetime is what marks this request as a
  // cancellation.
  return build_cov_frame(invoke_id, subscriber_process_id, object_type, object_instance, std::nullopt, std::nullopt);
}

bacnet::Result<bacnet::Bytes> notification_ack_frame(std::uint8_t invoke_id,
                                                     const std::optional<bacnet::NetworkAddress>& source) {
  bacnet::Npdu header;  // no reply expected
  // Setting the destination to the notification's source routes the ACK back through the router;
  // with no source, the NPDU has no destination.
  header.destination = source;
  bacnet::Bytes npdu;
  if (auto r = bacnet::encode_npdu(npdu, header); !r) return tv::unexpected(r.error());
  // The Simple-ACK follows the NPDU in the same buffer and echoes the notification's invoke id.
  bacnet::encode_simple_ack(npdu, invoke_id, bacnet::confirmed_service::confirmed_cov_notification);
  // The whole is wrapped as an Original-Unicast-NPDU for BACnet/IP.
  return bacnet::encode_bvlc(bacnet::BvlcFunction::OriginalUnicastNpdu, npdu);
}

}  // namespace pq_bacnet::cov
