#include "reply.hpp"

#include <utility>

#include <wv/json.hpp>

namespace telvane {

ReplyValue::ReplyValue() = default;
ReplyValue::ReplyValue(wv::Value value) : value_(std::make_unique<wv::Value>(std::move(value))) {}
ReplyValue::~ReplyValue() = default;
ReplyValue::ReplyValue(ReplyValue&& other) noexcept = default;
ReplyValue& ReplyValue::operator=(ReplyValue&& other) noexcept = default;

wv::Value ReplyValue::take() && {
  if (!value_) return wv::Value(nullptr);
  wv::Value out = std::move(*value_);
  value_.reset();
  return out;
}

namespace reply {

ReplyValue null() { return ReplyValue(); }

}  // namespace reply

}  // namespace telvane
