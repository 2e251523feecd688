// A dispatcher with its own runtime and state, and a blocking call through it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>

#include <rt/runtime.hpp>
#include <wv/json.hpp>

#include "dispatcher.hpp"

namespace telvane::testing {

class DispatcherFixture : public ::testing::Test {
 protected:
  using Json = nlohmann::json;

  // Starts a call; the future has no state when no body handles the name.
  std::future<wv::Answer> start(const std::string& name, Json args = Json::object()) {
    auto p = std::make_shared<std::promise<wv::Answer>>();
    auto f = p->get_future();
    const bool handled = dispatcher_(wv::CommandCall{name, std::move(args), "main", host_,
                                                     wv::Responder([p](wv::Answer a) { p->set_value(std::move(a)); })});
    if (!handled) return {};
    return f;
  }

  // The answer as JSON text, or "!" and the error text.
  static std::string text_of(std::future<wv::Answer>& f, std::chrono::seconds limit = std::chrono::seconds(20)) {
    if (!f.valid()) return "!not handled";
    if (f.wait_for(limit) != std::future_status::ready) return "!no answer";
    auto a = f.get();
    return a ? wv::to_json_text(*a) : "!" + a.error();
  }

  // As a successful connect leaves it, without asking the device; an address that does not
  // parse leaves the endpoint empty (connect never stores such a target).
  void connect_to(std::string ip, std::uint16_t port, std::uint32_t device_id = 100) {
    auto guard = state_->connection_config->try_lock();
    ASSERT_TRUE(guard);
    auto endpoint = bacnet::Endpoint::parse(ip + ":" + std::to_string(port));
    **guard = ConnectionTarget{std::move(ip), port, device_id, endpoint ? *endpoint : bacnet::Endpoint{}};
  }

  std::string call(const std::string& name, Json args = Json::object(),
                   std::chrono::seconds limit = std::chrono::seconds(20)) {
    auto f = start(name, std::move(args));
    return text_of(f, limit);
  }

  std::shared_ptr<wv::Host> host_;  // the application the bodies see; none unless a test sets one
  rt::Runtime runtime_{2, 4};
  std::shared_ptr<AppState> state_ = std::make_shared<AppState>();
  Dispatcher dispatcher_{runtime_, state_};
};

}  // namespace telvane::testing
