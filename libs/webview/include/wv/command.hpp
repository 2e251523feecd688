// One command call from a page and its single answer.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>
#include <tv/expected.hpp>

#include "wv/host.hpp"
#include "wv/json.hpp"

namespace wv {

using Answer = tv::TextResult<AnswerValue>;

// Accepts exactly one answer (later ones are ignored); callable from any thread. The
// framework delivers the answer to the calling view on the main thread.
class Responder {
 public:
  Responder() = default;
  explicit Responder(std::function<void(Answer)> deliver);
  void operator()(Answer answer);

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

struct CommandCall {
  std::string name;
  nlohmann::json args;  // always an object
  std::string window_label;
  std::shared_ptr<Host> app;
  Responder respond;
};

// Returns false when the name is not handled; the framework then answers
// "Command {} not found". Must not block.
using CommandHandler = std::function<bool(CommandCall&&)>;

}  // namespace wv
