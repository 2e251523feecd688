// What a command body sees of the application: events, windows, managed state.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include <tv/expected.hpp>

#include "wv/context.hpp"
#include "wv/value.hpp"

namespace wv {

class Host {
 public:
  virtual ~Host() = default;

  // Sends `event` with `payload` (passed as a JSON argument) to every window that listens.
  // Callable from any thread; a failed send is ignored.
  virtual void emit(std::string_view event, const Value& payload) = 0;

  // Window operations; callable from any thread (handed to the main thread).
  virtual tv::Expected<void, std::string> create_window(const WindowConfig& config) = 0;
  virtual bool has_window(std::string_view label) = 0;
  virtual bool focus_window(std::string_view label) = 0;  // false when no such window
  virtual void close_window(std::string_view label) = 0;  // failures ignored

  // Managed state registered with the builder, by type; nullptr when not registered.
  template <class T>
  std::shared_ptr<T> state() const {
    return std::static_pointer_cast<T>(state_of(std::type_index(typeid(T))));
  }

 protected:
  virtual std::shared_ptr<void> state_of(std::type_index type) const = 0;
};

}  // namespace wv
