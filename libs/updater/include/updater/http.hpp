// The update check and the archive download over HTTPS (libcurl, certificates verified).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <tv/expected.hpp>

#include "updater/release.hpp"

namespace updater {

struct HttpOptions {
  // Extra CA bundle instead of the system's trust store. Only tests set it.
  std::string ca_file;
  // Set from another thread to abandon a transfer.
  const std::atomic<bool>* cancel = nullptr;
  // Bodies above these sizes end the transfer with an error.
  std::uint64_t max_description_bytes = kMaxDescriptionBytes;
  std::uint64_t max_archive_bytes = kMaxArchiveBytes;
  // Covers the TCP connect and the TLS handshake.
  std::chrono::seconds connect_timeout{30};
  // A transfer slower than `low_speed_bytes` a second for `low_speed_time` is abandoned,
  // so a server that stalls, before or during its answer, cannot hold the updater.
  long low_speed_bytes = 1000;
  std::chrono::seconds low_speed_time{60};
};

// The hosts that libcurl reaches without a proxy: the user's list (no_proxy, else NO_PROXY; null
// when neither is set) with loopback added, since no proxy can reach this machine's own servers.
// A lone "*" already means every host, and libcurl reads it only alone.
std::string no_proxy_hosts(const char* user_list);

struct CheckRequest {
  std::vector<std::string> endpoints;  // URL templates, tried in order
  std::string current_version;
  Platform platform = build_platform();
};

// Nothing when there is no newer release: a 204 answer, or a version not above the current
// one. An error for any other non-success answer, an unreadable description, a missing
// url or signature. The first endpoint that answers decides. Endpoints whose host never
// resolves (host_never_resolves) are not asked; when they are all there is, there is no update.
tv::Expected<std::optional<Release>, std::string> check_for_update(const CheckRequest& request,
                                                                   const HttpOptions& options = {});

struct DownloadEvents {
  std::function<void(std::optional<std::uint64_t> size)> started;
  std::function<void(std::size_t length)> progress;
  std::function<void()> finished;
};

tv::Expected<std::vector<std::uint8_t>, std::string> download(const std::string& url, const DownloadEvents& events,
                                                              const HttpOptions& options = {});

}  // namespace updater
