// A framework component that serves built-in commands "plugin:NAME|COMMAND".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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
  virtual void send(const Value& message) = 0;  // any thread, in order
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

// The process component: "exit" {code} and "restart" {}. Neither answers: the loop ends
// and the program ends or starts again. The setup hook registers it.
std::unique_ptr<Component> make_process_component();

}  // namespace wv
