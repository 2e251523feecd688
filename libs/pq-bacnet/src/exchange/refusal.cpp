/*
 * Turns a device's Error, Reject or Abort into a Refusal record and into the ProtocolError text
 * that ends an exchange. refused_as_too_large tells from a Refusal whether the device aborted for
 * segmentation-not-supported or buffer-overflow.
 */
#include "exchange/refusal.hpp"

#include <optional>
#include <string>
#include <string_view>

#include <bacnet/tables.hpp>

namespace pq_bacnet::exchange {

namespace {

std::string named(std::optional<std::string_view> name, std::uint32_t number) {
  // A number the tables do not name shows as "unknown (N)".
  return std::string(name.value_or("unknown")) + " (" + std::to_string(number) + ")";
}

}  // namespace

bool refused_as_too_large(const std::optional<Refusal>& refusal) {
  // No refusal, an Error or a Reject all give false.
  if (!refusal || refusal->type != bacnet::PduType::Abort) return false;
  return refusal->reason == bacnet::abort_reason::segmentation_not_supported ||
         refusal->reason == bacnet::abort_reason::buffer_overflow;
}

Refusal refusal_of(const bacnet::Apdu& apdu) {
  // reason is copied for every type; class and code stay 0 unless the Error parameters decode.
  Refusal r{apdu.type, 0, 0, apdu.reason};
  if (apdu.type == bacnet::PduType::Error) {
    if (auto info = bacnet::decode_error(apdu.data)) {
      r.error_class = info->error_class;
      r.error_code = info->error_code;
    }
  }
  return r;
}

ProtocolError refusal_error(const bacnet::Apdu& apdu, std::uint8_t service, const bacnet::Endpoint& target) {
  std::string what;
  switch (apdu.type) {
    case bacnet::PduType::Error: {
      auto info = bacnet::decode_error(apdu.data);
      what = "BACnet Error from " + target.to_string();
      if (info) {
        what += ": class " + named(bacnet::error_class_identifier(info->error_class), info->error_class) + ", code " +
                named(bacnet::error_code_identifier(info->error_code), info->error_code);
      } else {
        what += " (malformed error parameters)";
      }
      break;
    }
    case bacnet::PduType::Reject:
      what = "BACnet Reject from " + target.to_string() + ": reason " +
             named(bacnet::reject_reason_identifier(apdu.reason), apdu.reason);
      break;
    // Any type other than Error and Reject is worded as an Abort.
    default:
      what = "BACnet Abort from " + target.to_string() + ": reason " +
             named(bacnet::abort_reason_identifier(apdu.reason), apdu.reason);
      break;
  }
  // The service choice, not the refusal type, picks ReadFailed or WriteFailed.
  return is_write_service(service) ? ProtocolError::write_failed(std::move(what))
                                   : ProtocolError::read_failed(std::move(what));
}

}  // namespace pq_bacnet::exchange
