/*
 * Serves the updater's check, download, install and download_and_install calls. handle checks the
 * command, and for downloads the channel id, on the calling thread, then posts a job to a single
 * Worker thread, which calls State's methods in arrival order and answers through the call's
 * responder. State keeps, between calls, the release found by the last check and the archive
 * verified by the last download. So install works only after a successful download, and a new
 * check discards any downloaded archive. The destructor sets the cancel flag carried by every
 * transfer's HttpOptions before the Worker, State's last member, is joined.
 */
#include "updater/component.hpp"

#include <atomic>
#include <optional>

#include <wv/channel_messages.hpp>

#include "updater/http.hpp"
#include "updater/install.hpp"
#include "updater/minisign.hpp"
#include "updater/process.hpp"
#include "worker.hpp"

namespace updater {

tv::Expected<ComponentSettings, std::string> settings_from(const wv::Context& context) {
  // The path is read now because, once an update has swapped the bundle, /proc/self/exe names the
  // removed copy.
  auto exe = running_executable();
  if (!exe) return tv::unexpected(exe.error());
  ComponentSettings s;
  s.endpoints = context.updater.endpoints;
  s.pubkey = context.updater.pubkey;
  s.current_version = context.version;
  s.installed_dir = bundle_dir(*exe);
  s.swap_helper = s.installed_dir / kSwapHelperName;
  return s;
}

struct Component::State {
  ComponentSettings settings;
  std::atomic<bool> cancel{false};
  // Touched only by jobs on the worker thread.
  std::optional<Release> release;
  std::optional<std::vector<std::uint8_t>> archive;  // downloaded and verified
  std::string signature;                             // the archive's: the privileged step verifies it again
  Worker worker;                                     // last: joined before the rest goes away

  HttpOptions http() const { return HttpOptions{settings.ca_file, &cancel}; }

  tv::Expected<nlohmann::json, std::string> check() {
    // Cleared before the request, so after any check, successful or not, install refuses until a
    // new download verifies.
    archive.reset();
    auto found = check_for_update(CheckRequest{settings.endpoints, settings.current_version}, http());
    if (!found) return tv::unexpected(found.error());
    release = std::move(*found);
    // No newer release answers JSON null and leaves `release` empty, so a following download fails
    // with "no update has been found".
    if (!release) return nlohmann::json(nullptr);
    return nlohmann::json{{"version", release->version_text},
                          {"notes", release->notes},
                          {"current_version", settings.current_version},
                          {"pub_date", release->pub_date ? nlohmann::json(*release->pub_date) : nlohmann::json()},
                          {"raw", release->raw}};
  }

  tv::Expected<nlohmann::json, std::string> download_verified(wv::Channel* channel) {
    if (!release) return tv::unexpected(std::string("no update has been found to download"));
    auto key = parse_public_key(settings.pubkey);
    if (!key) return tv::unexpected("the configured public key is unusable: " + key.error());
    DownloadEvents events;
    if (channel) {
      events.started = [channel](std::optional<std::uint64_t> size) { channel->send(wv::download_started(size)); };
      events.progress = [channel](std::size_t n) { channel->send(wv::download_progress(n)); };
      events.finished = [channel] { channel->send(wv::download_finished()); };
    }
    // The key and the running version are parsed before the transfer, so unusable settings fail
    // without downloading anything.
    auto installed = parse_version(settings.current_version);
    if (!installed) return tv::unexpected("the running version is unusable: " + installed.error());
    auto bytes = download(release->url, events, http());
    if (!bytes) return tv::unexpected(bytes.error());
    // The archive is kept only if its signature verifies and its signed version is above the
    // running one.
    if (auto ok = verify_newer_release(*key, *bytes, release->signature, *installed); !ok)
      return tv::unexpected(ok.error());
    archive = std::move(*bytes);
    signature = release->signature;
    return nlohmann::json(nullptr);
  }

  tv::Expected<nlohmann::json, std::string> install() {
    if (!archive) return tv::unexpected(std::string("no verified update has been downloaded"));
    // The install step checks the signature and its version again itself.
    auto key = parse_public_key(settings.pubkey);
    auto installed = parse_version(settings.current_version);
    if (!key || !installed) return tv::unexpected(std::string("the update settings are unusable"));
    InstallOptions o;
    o.installed_dir = settings.installed_dir;
    o.key = *key;
    o.installed_version = *installed;
    o.pkexec = settings.pkexec;
    o.swap_helper = settings.swap_helper;
    auto r = install_archive(*archive, signature, o);
    if (!r) return tv::unexpected(r.error());
    // Both are cleared on success, so a second install needs a new check and download.
    archive.reset();
    release.reset();
    return nlohmann::json(nullptr);
  }
};

Component::Component(ComponentSettings settings) : state_(std::make_unique<State>()) {
  state_->settings = std::move(settings);
}

Component::~Component() {
  state_->cancel = true;  // the worker's transfer ends at its next callback
}

void Component::handle(wv::BuiltinCall call) {
  State* s = state_.get();
  const auto& cmd = call.command;
  const bool wants_download = cmd == "download" || cmd == "download_and_install";
  if (cmd != "check" && cmd != "install" && !wants_download) {
    call.respond(tv::unexpected("Command plugin:updater|" + cmd + " not found"));
    return;
  }
  // The channel is made here, on the main thread; the worker only sends through it.
  std::shared_ptr<wv::Channel> channel;
  if (wants_download) {
    auto id = call.args.find("channel");
    // Accepts a non-negative JSON integer: 3 passes, while -1 and 3.5 fail, so the
    // get<std::uint64_t> below never sees a negative value.
    const bool usable =
        id != call.args.end() && id->is_number_integer() && (id->is_number_unsigned() || id->get<std::int64_t>() >= 0);
    if (!usable || !call.channel) {
      call.respond(tv::unexpected("command " + cmd + " missing required key channel"));
      return;
    }
    channel = call.channel(id->get<std::uint64_t>());
  }
  // The job holds a raw State pointer; the Worker is State's last member, so it is joined before
  // the fields a running job uses are destroyed.
  s->worker.post([s, cmd, channel, respond = std::move(call.respond)]() mutable {
    tv::Expected<nlohmann::json, std::string> answer = nlohmann::json(nullptr);
    if (cmd == "check") {
      answer = s->check();
    } else if (cmd == "install") {
      answer = s->install();
    } else {
      answer = s->download_verified(channel.get());
      // Install follows a successful download inside the same job, so no other queued command can
      // run between verification and swap.
      if (answer && cmd == "download_and_install") answer = s->install();
    }
    respond(std::move(answer));
  });
}

}  // namespace updater
