#include <atomic>

#include "wv/command.hpp"

namespace wv {

struct Responder::Shared {
  std::function<void(Answer)> deliver;
  std::atomic<bool> answered{false};

  // A call whose body dropped every copy of its responder still gets its one answer,
  // so the page's promise never hangs.
  ~Shared() {
    if (!answered.exchange(true) && deliver) deliver(tv::unexpected(std::string("Command ended without an answer")));
  }
};

Responder::Responder(std::function<void(Answer)> deliver) : shared_(std::make_shared<Shared>()) {
  shared_->deliver = std::move(deliver);
}

void Responder::operator()(Answer answer) {
  if (!shared_ || shared_->answered.exchange(true)) return;
  if (shared_->deliver) shared_->deliver(std::move(answer));
}

}  // namespace wv
