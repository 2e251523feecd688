#include "wv/component.hpp"

#include <vector>

#include "wv/app.hpp"

namespace wv {

namespace {

// exit {code} and restart {}: both end the event loop in order; a restart then starts
// the program again from the path it was started from.
class ProcessComponent final : public Component {
 public:
  std::string_view name() const override { return "process"; }
  void handle(BuiltinCall call) override {
    if (call.command == "exit") {
      int code = 0;
      if (const auto it = call.args.find("code"); it != call.args.end() && !it->is_null()) {
        if (!it->is_number_integer() || it->get<std::int64_t>() < INT32_MIN || it->get<std::int64_t>() > INT32_MAX) {
          call.respond(tv::unexpected(std::string("invalid args for command exit: expected an integer code")));
          return;
        }
        code = static_cast<int>(it->get<std::int64_t>());
      }
      pending_.push_back(std::move(call.respond));
      call.app->exit(code);
    } else if (call.command == "restart") {
      pending_.push_back(std::move(call.respond));
      call.app->restart();
    } else {
      call.respond(tv::unexpected("Command plugin:process|" + call.command + " not found"));
    }
  }

 private:
  // The calls stay open while the loop ends: the page's promise never settles.
  std::vector<Responder> pending_;
};

}  // namespace

std::unique_ptr<Component> make_process_component() { return std::make_unique<ProcessComponent>(); }

}  // namespace wv
