// A framework component that serves built-in commands "plugin:NAME|COMMAND".
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "wv/command.hpp"

namespace wv {

class App;

// Sends channel messages to the calling view: window.__TELVANE_CHANNEL__(id, message).
class Channel {
 public:
  virtual ~Channel() = default;
  virtual void send(const nlohmann::json& message) = 0;  // any thread, in order
};

struct BuiltinCall {
  std::string command;  // the part after "|"
  nlohmann::json args;
  std::string window_label;
  App* app = nullptr;
  std::function<std::unique_ptr<Channel>(std::uint64_t id)> channel;
  Responder respond;
};

class Component {
 public:
  virtual ~Component() = default;
  virtual std::string_view name() const = 0;  // "updater", "process"
  // Called on the main thread after the grant allowed the call; must not block.
  virtual void handle(BuiltinCall call) = 0;
};

}  // namespace wv
