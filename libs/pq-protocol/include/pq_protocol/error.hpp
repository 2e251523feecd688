// The error of every protocol-client operation, and the text the page shows for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace pq_protocol::error {

class ProtocolError {
 public:
  enum class Kind : std::uint8_t {
    ConnectionFailed,
    Timeout,
    ReadFailed,
    WriteFailed,
    NotConnected,
    InvalidConfig,
    Protocol,
  };

  static ProtocolError connection_failed(std::string text) { return {Kind::ConnectionFailed, std::move(text)}; }
  static ProtocolError timeout(std::string text) { return {Kind::Timeout, std::move(text)}; }
  static ProtocolError read_failed(std::string text) { return {Kind::ReadFailed, std::move(text)}; }
  static ProtocolError write_failed(std::string text) { return {Kind::WriteFailed, std::move(text)}; }
  static ProtocolError not_connected() { return {Kind::NotConnected, {}}; }
  static ProtocolError invalid_config(std::string text) { return {Kind::InvalidConfig, std::move(text)}; }
  static ProtocolError protocol(std::string text) { return {Kind::Protocol, std::move(text)}; }

  Kind kind() const { return kind_; }
  // The case's own text (empty for NotConnected).
  const std::string& text() const { return text_; }
  // "Timeout: {text}", "Not connected", ...: what reaches the page.
  std::string display() const;

  friend bool operator==(const ProtocolError&, const ProtocolError&) = default;

 private:
  ProtocolError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
};

std::string_view kind_name(ProtocolError::Kind kind);

}  // namespace pq_protocol::error
