// The GTK 4 / WebKitGTK 6.0 application: builder, setup hook, components, event loop.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>

#include <nlohmann/json.hpp>
#include <tv/expected.hpp>

#include "wv/command.hpp"
#include "wv/component.hpp"
#include "wv/context.hpp"

namespace wv {

class App;

using SetupHook = std::function<tv::Expected<void, std::string>(App&)>;

class Builder {
 public:
  Builder();
  ~Builder();
  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;

  Builder& setup(SetupHook hook);
  template <class T>
  Builder& manage(std::shared_ptr<T> state) {
    return manage_any(std::type_index(typeid(T)), std::move(state));
  }
  Builder& invoke_handler(CommandHandler handler);

  // Builds the application (menus, core components). Windows open when run() starts.
  tv::Expected<std::unique_ptr<App>, std::string> build(Context context);

 private:
  Builder& manage_any(std::type_index type, std::shared_ptr<void> state);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class App {
 public:
  virtual ~App() = default;
  // Runs the event loop until the program ends; returns the exit status. Calls the setup
  // hook once the loop is ready; a hook error ends the program with
  // "Failed to setup app: error encountered during setup hook: {}". Every error is the whole
  // message to show; other failures start "error while running the application: ".
  virtual tv::Expected<int, std::string> run() = 0;
  virtual std::shared_ptr<Host> host() = 0;
  virtual const Context& context() const = 0;
  virtual tv::Expected<void, std::string> register_component(std::unique_ptr<Component> c) = 0;
  // Ends the loop in order; run() returns `code`, or re-executes the program for restart.
  virtual void exit(int code) = 0;
  virtual void restart() = 0;
};

}  // namespace wv
