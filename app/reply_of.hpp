// The definition of reply::of, for the file that instantiates it (reply_answers.cpp, generated
// from the contract). Brings the JSON library.
#pragma once

#include <concepts>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>
#include <wv/json.hpp>

#include "reply.hpp"

namespace telvane::reply {

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

// A record that writes its JSON text itself (json_text beside its type, as a trend page does).
template <class T>
concept WritesJsonText = requires(const T& value) {
  { json_text(value) } -> std::convertible_to<std::string>;
};

template <class T>
wv::Value json_of(const T& value) {
  if constexpr (std::is_arithmetic_v<T>) {
    return wv::Value(value);
  } else if constexpr (IsVector<T>::value) {
    static_assert(!WritesJsonText<typename T::value_type>, "written text stands only as a whole answer");
    auto out = wv::Value::array();
    for (const auto& item : value) out.push_back(json_of(item));
    return out;
  } else {
    return wv::Value(to_json(value));  // the record's own JSON form, found beside its type
  }
}

}  // namespace detail

template <class T>
ReplyValue of(const T& value) {
  if constexpr (detail::WritesJsonText<T>) {
    return ReplyValue(wv::JsonText{json_text(value)});  // written once, never built as a value
  } else {
    return ReplyValue(detail::json_of(value));
  }
}

}  // namespace telvane::reply
