// What a command body answers: a JSON value for the page, or the error text the page shows.
//
// The answer is one of two alternatives (wv::AnswerValue): a JSON value, held behind a pointer and
// built by the functions below, which are compiled once with the JSON library (reply.cpp,
// reply_answers.cpp), so that a body's own file compiles without that library; or the finished
// JSON text of a record that writes it itself, sent as it is:
//
//   co_return reply::null();                // JSON null
//   co_return reply::of(*inspection);       // a library record in its JSON form
//   co_return reply::of(*page);             // a trend page: its JSON text
//   co_return tv::unexpected(error.display());
#pragma once

#include <memory>
#include <variant>

#include <tv/expected.hpp>
#include <wv/value.hpp>

namespace telvane {

class ReplyValue {
 public:
  ReplyValue();  // null
  // Where the JSON library is at hand (tests, files that build a value themselves).
  explicit ReplyValue(wv::Value value);
  explicit ReplyValue(wv::JsonText text);
  ~ReplyValue();
  ReplyValue(ReplyValue&& other) noexcept;
  ReplyValue& operator=(ReplyValue&& other) noexcept;

  // The answer, for the dispatcher; null once taken.
  wv::AnswerValue take() &&;

 private:
  std::variant<std::unique_ptr<wv::Value>, wv::JsonText> answer_;  // no value: null
};

using Reply = tv::TextResult<ReplyValue>;

namespace reply {

ReplyValue null();

// The page's JSON form of `value`: a library record's to_json, a list of them as an array, a
// number or a boolean as it is; a record that writes its JSON text itself (json_text beside its
// type, a trend page) answers with that text. Instantiated for the answer types of the contract
// (contract/types.tsv, in the generated reply_answers.cpp); a missing one is a link error naming
// the type.
template <class T>
ReplyValue of(const T& value);

}  // namespace reply

}  // namespace telvane
