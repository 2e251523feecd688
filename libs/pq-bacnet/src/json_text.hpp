// JSON text written directly, for the records whose JSON is most of an answer's time (a page of
// trend records): the same text the JSON library's compact dump writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pq_bacnet::json_text {

// `text` as a JSON string: quotes, backslashes and control characters escaped as the library
// escapes them ("\n", "\u001f"), everything else as it is. `text` is valid UTF-8, as every
// text of the walks is.
void append_string(std::string& out, std::string_view text);
void append_unsigned(std::string& out, std::uint64_t v);

}  // namespace pq_bacnet::json_text
