// A dispatcher with its own runtime and state, and a blocking call through it.
#pragma once

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

#include <rt/runtime.hpp>

#include "dispatcher.hpp"

namespace telvane::testing {

class DispatcherFixture : public ::testing::Test {
 protected:
  using Json = nlohmann::json;

  // The answer as JSON text, or "!" and the error text.
  std::string call(const std::string& name, Json args = Json::object()) {
    using namespace std::chrono_literals;
    auto p = std::make_shared<std::promise<wv::Answer>>();
    auto f = p->get_future();
    const bool handled = dispatcher_(wv::CommandCall{name, std::move(args), "main", nullptr,
                                                     wv::Responder([p](wv::Answer a) { p->set_value(std::move(a)); })});
    if (!handled) return "!not handled";
    if (f.wait_for(20s) != std::future_status::ready) return "!no answer";
    auto a = f.get();
    return a ? a->dump() : "!" + a.error();
  }

  rt::Runtime runtime_{2, 4};
  std::shared_ptr<AppState> state_ = std::make_shared<AppState>();
  Dispatcher dispatcher_{runtime_, state_};
};

}  // namespace telvane::testing
