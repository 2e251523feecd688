/*
 * Turns a ProtocolError into text in two ways. kind_name gives the bare name of a kind. display
 * gives the message shown on the page: a fixed prefix per kind followed by the error's own text.
 */
#include "pq_protocol/error.hpp"

namespace pq_protocol::error {

// Returns the enumerator's spelling, for example Kind::ReadFailed gives "ReadFailed".
std::string_view kind_name(ProtocolError::Kind kind) {
  switch (kind) {
    case ProtocolError::Kind::ConnectionFailed:
      return "ConnectionFailed";
    case ProtocolError::Kind::Timeout:
      return "Timeout";
    case ProtocolError::Kind::ReadFailed:
      return "ReadFailed";
    case ProtocolError::Kind::WriteFailed:
      return "WriteFailed";
    case ProtocolError::Kind::NotConnected:
      return "NotConnected";
    case ProtocolError::Kind::InvalidConfig:
      return "InvalidConfig";
    case ProtocolError::Kind::Protocol:
      return "Protocol";
  }
  // Reached only by a Kind value outside the listed enumerators, which falls back to "Protocol".
  return "Protocol";
}

std::string ProtocolError::display() const {
  const char* prefix = "";
  switch (kind_) {
    case Kind::ConnectionFailed:
      prefix = "Connection failed: ";
      break;
    case Kind::Timeout:
      prefix = "Timeout: ";
      break;
    case Kind::ReadFailed:
      prefix = "Read failed: ";
      break;
    case Kind::WriteFailed:
      prefix = "Write failed: ";
      break;
    // NotConnected ignores text_ and returns a fixed message.
    case Kind::NotConnected:
      return "Not connected";
    case Kind::InvalidConfig:
      prefix = "Invalid config: ";
      break;
    case Kind::Protocol:
      prefix = "Protocol error: ";
      break;
  }
  // The error's text is appended unchanged, so an empty text leaves the prefix with its trailing
  // space.
  return prefix + text_;
}

}  // namespace pq_protocol::error
