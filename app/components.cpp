/*
 * Registers the framework components in order: first the updater, built from settings read from
 * the app context, then the process component. Each is wrapped by trace_calls, and the first
 * failure returns its error.
 */
#include "components.hpp"

#include <memory>

#include <updater/component.hpp>
#include <wv/component.hpp>

#include "call_trace.hpp"

namespace telvane {

tv::Expected<void, std::string> register_components(wv::App& app) {
  auto settings = updater::settings_from(app.context());
  // A settings error returns before any component is registered.
  if (!settings) return tv::unexpected(std::move(settings.error()));
  if (auto r = app.register_component(trace_calls(std::make_unique<updater::Component>(std::move(*settings)))); !r)
    return r;
  return app.register_component(trace_calls(wv::make_process_component()));
}

}  // namespace telvane
