/*
 * Out-of-line members of ReplyValue and reply::null, compiled here beside the JSON library.
 */
#include "reply.hpp"

#include <utility>

#include <wv/json.hpp>

namespace telvane {

ReplyValue::ReplyValue() = default;
ReplyValue::ReplyValue(wv::Value value) : answer_(std::make_unique<wv::Value>(std::move(value))) {}
ReplyValue::ReplyValue(wv::JsonText text) : answer_(std::move(text)) {}
ReplyValue::~ReplyValue() = default;
ReplyValue::ReplyValue(ReplyValue&& other) noexcept = default;
ReplyValue& ReplyValue::operator=(ReplyValue&& other) noexcept = default;

// Exchanging in an empty pointer leaves the null alternative behind, so a second take answers JSON
// null. A default-constructed reply holds that same empty pointer, so it answers null too.
wv::AnswerValue ReplyValue::take() && {
  auto taken = std::exchange(answer_, std::unique_ptr<wv::Value>());
  if (auto* text = std::get_if<wv::JsonText>(&taken)) return std::move(*text);
  auto& value = std::get<std::unique_ptr<wv::Value>>(taken);
  return value ? std::move(*value) : wv::Value(nullptr);
}

namespace reply {

ReplyValue null() { return ReplyValue(); }

}  // namespace reply

}  // namespace telvane
