/*
 * Keeps, under one mutex, a map from each AppState's client holder address to the retire token
 * last stored for it, so retire_client can stop a client without taking that holder's lock.
 */
#include "commands/connection/client_retirement.hpp"

#include <map>
#include <memory>
#include <mutex>

namespace telvane::connection {

namespace {

struct Entry {
  std::weak_ptr<const void> holder;  // tells a live AppState from a later one at the same address
  pq_bacnet::client::RetireToken token;
};

std::mutex& table_mutex() {
  static std::mutex m;
  return m;
}

std::map<const void*, Entry>& table() {
  static std::map<const void*, Entry> t;
  return t;
}

}  // namespace

void remember_client(const AppState& state, pq_bacnet::client::RetireToken token) {
  std::lock_guard lock(table_mutex());
  auto& t = table();
  // Dead holders are swept on each store, so a later holder at a reused address never finds a
  // stale entry.
  std::erase_if(t, [](const auto& kv) { return kv.second.holder.expired(); });
  t[state.client.get()] = Entry{state.client, std::move(token)};
}

void retire_client(const AppState& state) {
  std::lock_guard lock(table_mutex());
  auto& t = table();
  auto it = t.find(state.client.get());
  if (it == t.end()) return;
  if (!it->second.holder.expired()) it->second.token.retire();
  t.erase(it);
}

}  // namespace telvane::connection
