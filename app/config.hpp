// The application context: identity, the main window, the grant for the framework's built-in
// commands and the updater settings, all fixed at build time, joined with the page files.
#pragma once

#include <span>
#include <string_view>

#include <wv/context.hpp>
#include <wv/embedded_files.hpp>

namespace telvane {

// "component|command" for every built-in command the grant allows.
std::span<const std::string_view> granted_commands();

wv::Context build_context(wv::EmbeddedFiles files);

}  // namespace telvane
