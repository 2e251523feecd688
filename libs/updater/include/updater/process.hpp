// The running program's own file, for restarting into a newly installed version.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <tv/expected.hpp>

namespace updater {

// The executable's path as the kernel reports it (/proc/self/exe). Record it at start:
// once an update swapped the directory, the link names the old, removed copy.
tv::Expected<std::filesystem::path, std::string> running_executable();

// Replaces this process with `program`, args[0] first; returns only on failure.
tv::Expected<void, std::string> exec_program(const std::filesystem::path& program,
                                             const std::vector<std::string>& args);

}  // namespace updater
