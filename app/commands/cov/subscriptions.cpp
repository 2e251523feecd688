// The wanted COV subscriptions: the list is the request, the listener carries it out on its next
// pass; nothing here talks to the device.
#include <algorithm>
#include <atomic>

#include "commands/command_api.hpp"

namespace telvane {

// Every subscribe_cov_cmd takes the next subscriber process identifier (first 1, wrapping).
std::atomic<std::uint32_t> NEXT_SUBSCRIBER_ID{1};

namespace {

// Entries of the same object, by the type text exactly as written ("ai" and "analogInput" differ).
void remove_object(std::vector<CovSubscriptionInfo>& list, const std::string& object_type,
                   std::uint32_t object_instance) {
  std::erase_if(list, [&](const CovSubscriptionInfo& s) {
    return s.object_type == object_type && s.object_instance == object_instance;
  });
}

}  // namespace

asio::awaitable<Reply> subscribe_cov_cmd(CommandContext ctx, std::string object_type, std::uint32_t object_instance,
                                         std::uint32_t lifetime, bool confirmed) {
  const auto id = NEXT_SUBSCRIBER_ID.fetch_add(1);
  auto list = co_await ctx.state->cov_subscriptions->lock();
  remove_object(*list, object_type, object_instance);
  list->push_back({id, std::move(object_type), object_instance, lifetime, confirmed, true});
  co_return reply::null();
}

asio::awaitable<Reply> unsubscribe_cov_cmd(CommandContext ctx, std::string object_type, std::uint32_t object_instance) {
  auto list = co_await ctx.state->cov_subscriptions->lock();
  remove_object(*list, object_type, object_instance);
  co_return reply::null();
}

asio::awaitable<Reply> get_cov_subscriptions(CommandContext ctx) {
  std::vector<CovSubscriptionInfo> copy;
  {
    auto list = co_await ctx.state->cov_subscriptions->lock();
    copy = *list;
  }
  co_return reply::of(copy);
}

}  // namespace telvane

TELVANE_COMMAND(subscribe_cov_cmd, telvane::subscribe_cov_cmd);
TELVANE_COMMAND(unsubscribe_cov_cmd, telvane::unsubscribe_cov_cmd);
TELVANE_COMMAND(get_cov_subscriptions, telvane::get_cov_subscriptions);
