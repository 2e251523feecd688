// The protocol-neutral client interface. A client type names its execution context (what runs
// its blocking work), settings, tag and value types, and offers three asynchronous operations,
// each ending in a value or a ProtocolError:
//
//   static connect(Context&, Config)       -> awaitable of Expected<Client, ProtocolError>
//   read(Context&, std::vector<Tag>) const -> awaitable of Expected<map<string, double>, ProtocolError>
//   write(Context&, Tag, Value) const      -> awaitable of Expected<void, ProtocolError>
//
// Implementations are used directly (no virtual dispatch); the concept checks the shape.
#pragma once

#include <concepts>
#include <utility>
#include <vector>

namespace pq_protocol::traits {

template <class C>
concept ProtocolClient = requires {
  typename C::Context;
  typename C::Config;
  typename C::Tag;
  typename C::Value;
}
&&requires(const C& client, typename C::Context& context, typename C::Config config, std::vector<typename C::Tag> tags,
           typename C::Tag tag, typename C::Value value) {
  C::connect(context, std::move(config));
  client.read(context, std::move(tags));
  client.write(context, std::move(tag), std::move(value));
};

}  // namespace pq_protocol::traits
