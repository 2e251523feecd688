/*
 * Finds the running executable through the Linux /proc/self/exe link and replaces the current
 * process with another program through execve, passing on the current environment.
 */
#include "updater/process.hpp"

#include <cerrno>
#include <cstring>

#include <unistd.h>

extern char** environ;

namespace updater {

tv::Expected<std::filesystem::path, std::string> running_executable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return tv::unexpected("cannot read /proc/self/exe: " + ec.message());
  return path;
}

tv::Expected<void, std::string> exec_program(const std::filesystem::path& program,
                                             const std::vector<std::string>& args) {
  // Empty args make the program path argv[0]; the copy supplies the writable char buffers that
  // argv needs.
  std::vector<std::string> copy = args.empty() ? std::vector<std::string>{program.string()} : args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execve(program.c_str(), argv.data(), environ);
  // Reached only when execve fails, since a successful execve never returns.
  return tv::unexpected("cannot start " + program.string() + ": " + std::strerror(errno));
}

}  // namespace updater
