// The framework components the setup hook registers, in their order.
#pragma once

#include <string>

#include <tv/expected.hpp>
#include <wv/app.hpp>

namespace telvane {

// Registers the updater component, then the process component; stops at the first error.
tv::Expected<void, std::string> register_components(wv::App& app);

}  // namespace telvane
