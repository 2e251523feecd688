// Plays the program for the end-to-end test: version 1.1.0 checks, downloads, installs and
// restarts from the path recorded at start; the new version only reports itself.
//   e2e_program ENDPOINT PUBKEY CA_FILE LOG_FILE
#include <fstream>
#include <future>
#include <sstream>

#include "updater/bundle.hpp"
#include "updater/component.hpp"
#include "updater/process.hpp"

namespace {

std::string version_beside(const std::filesystem::path& exe) {
  std::ifstream in(exe.parent_path() / "VERSION");
  std::string v;
  std::getline(in, v);
  return v;
}

// The answer read back from the text the page would get.
tv::TextResult<wv::Value> call(updater::Component& c, const std::string& command, nlohmann::json args) {
  struct NoChannel : wv::Channel {
    void send(const wv::Value&) override {}
  };
  std::promise<wv::Answer> promise;
  auto answer = promise.get_future();
  wv::BuiltinCall call;
  call.command = command;
  call.args = std::move(args);
  call.channel = [](std::uint64_t) { return std::make_unique<NoChannel>(); };
  call.respond = wv::Responder([&promise](wv::Answer a) { promise.set_value(std::move(a)); });
  c.handle(std::move(call));
  auto got = answer.get();
  if (!got) return tv::unexpected(std::move(got.error()));
  return wv::Value::parse(wv::to_json_text(*got));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  std::ofstream log(argv[4], std::ios::app);
  auto exe = updater::running_executable();  // recorded before the update
  if (!exe) return 3;
  const auto version = version_beside(*exe);
  log << "started " << version << std::endl;
  if (version != "1.1.0") {
    log << "running " << version << std::endl;
    return 0;
  }
  updater::ComponentSettings s;
  s.endpoints = {argv[1]};
  s.pubkey = argv[2];
  s.ca_file = argv[3];
  s.current_version = version;
  s.installed_dir = updater::bundle_dir(*exe);
  {
    updater::Component component(s);
    auto found = call(component, "check", nlohmann::json::object());
    if (!found || found->is_null()) {
      log << "check: " << (found ? "no update" : found.error()) << std::endl;
      return 1;
    }
    auto done = call(component, "download_and_install", {{"channel", 1}});
    if (!done) {
      log << "install: " << done.error() << std::endl;
      return 1;
    }
  }  // the worker is joined before the restart
  std::vector<std::string> args(argv, argv + argc);
  auto r = updater::exec_program(*exe, args);
  log << "restart: " << r.error() << std::endl;
  return 1;
}
