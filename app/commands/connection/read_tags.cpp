/*
 * Reads a list of tags over the stored client and answers one Float64 per tag, in request order.
 */
#include <limits>

#include "commands/command_api.hpp"

namespace telvane {

asio::awaitable<Reply> read_tags(CommandContext ctx, std::vector<pq_bacnet::types::BacnetObject> tags) {
  auto holder = co_await ctx.state->client->lock();
  if (!holder->has_value()) co_return tv::unexpected(std::string("Not connected"));
  auto reading = (*holder)->read(*ctx.runtime, tags);
  auto values = co_await std::move(reading);
  if (!values) co_return tv::unexpected(values.error().display());
  std::vector<pq_bacnet::types::BacnetValue> answer;
  answer.reserve(tags.size());
  for (const auto& tag : tags) {
    auto it = values->find(tag.name);
    // A tag absent from the result map, such as one with an unknown object type, becomes NaN,
    // which the reply shows as null.
    const double number = it == values->end() ? std::numeric_limits<double>::quiet_NaN() : it->second;
    answer.emplace_back(pq_bacnet::types::Float64{number});
  }
  co_return reply::of(answer);
}

}  // namespace telvane

TELVANE_COMMAND(read_tags, telvane::read_tags);
