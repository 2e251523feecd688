/*
 * Fetches an update description and an update archive over HTTPS with libcurl. Both go through
 * get, which sets up one easy handle with a size cap, cancellation, timeouts and a no-proxy list.
 * get collects the body through on_data into a Transfer that it shares with on_progress.
 * check_for_update tries the configured endpoints in order, parses the first usable answer and
 * keeps the release only when it is newer than the running version. download fetches the archive
 * and reports start, progress and finish through DownloadEvents.
 */
#include "updater/http.hpp"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

#include <curl/curl.h>

#ifndef TV_UPDATER_VERSION
#error "TV_UPDATER_VERSION must be defined by the build"
#endif

namespace updater {
namespace {

struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// State shared with the libcurl callbacks for one request; it lives on get's stack for the whole
// of curl_easy_perform.
struct Transfer {
  std::vector<std::uint8_t> body;
  const DownloadEvents* events = nullptr;
  CURL* curl = nullptr;
  // Makes the started event fire at most once, from the first body bytes or, for an empty body,
  // after the transfer.
  bool started = false;
  const std::atomic<bool>* cancel = nullptr;
  std::uint64_t max_bytes = 0;
  std::uint64_t received = 0;  // error pages included: they are bounded too
  bool too_large = false;

  void start() {
    if (started) return;
    started = true;
    if (events && events->started) {
      curl_off_t length = -1;
      // Read only now, after the headers are in, so the event gets the announced length, or
      // nothing when libcurl reports -1 because none was sent.
      curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      events->started(length >= 0 ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(length)) : std::nullopt);
    }
  }
};

size_t on_data(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Returning an error code makes curl_easy_perform stop with a write error.
  if (t->cancel && t->cancel->load()) return CURL_WRITEFUNC_ERROR;
  // Content-Length is checked before the body; this catches answers without one.
  t->received += n;
  // Bytes are counted before the status check, so a long error page is refused the same way.
  // Example: a cap of 1000 with chunks of 600 and 600 gives 1200 and stops at the second chunk.
  if (t->received > t->max_bytes) {
    t->too_large = true;
    return CURL_WRITEFUNC_ERROR;
  }
  if (t->events) {
    long status = 0;
    curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
    // Only with events: a non-2xx body is counted but dropped and fires no event, while without
    // events every body is kept.
    if (status < 200 || status >= 300) return n;  // an error page: not part of the archive
    t->start();
    if (t->events->progress) t->events->progress(n);
  }
  t->body.insert(t->body.end(), data, data + n);
  return n;
}

// libcurl calls this during the transfer even while no data arrives, so a cancel takes effect on a
// stalled connection too; a non-zero return aborts.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  return t->cancel && t->cancel->load() ? 1 : 0;
}

const char* user_no_proxy() {
  const char* list = std::getenv("no_proxy");
  // The lowercase name wins when both are set.
  return list ? list : std::getenv("NO_PROXY");
}

struct Response {
  long status = 0;
  std::vector<std::uint8_t> body;
};

tv::Expected<Response, std::string> get(const std::string& url, const char* accept, std::uint64_t max_bytes,
                                        const DownloadEvents* events, const HttpOptions& options) {
  static std::once_flag once;
  // curl_global_init is not thread-safe, so it runs once per process, on the first request.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) return tv::unexpected(std::string("libcurl could not be initialised"));
  // The header list has to stay alive until curl_easy_perform returns, so it is owned here.
  std::unique_ptr<curl_slist, SlistFree> headers(
      curl_slist_append(nullptr, (std::string("Accept: ") + accept).c_str()));
  Transfer t;
  t.events = events;
  t.curl = curl.get();
  t.cancel = options.cancel;
  t.max_bytes = max_bytes;
  // libcurl fills this with a detailed message on failure; it stays empty otherwise.
  char error[CURL_ERROR_SIZE] = {};

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // Only https, both for the first request and for redirects.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.ca_file.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_USERAGENT, "telvane-updater/" TV_UPDATER_VERSION);
  // Keeps libcurl from using signals for its timeouts.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  // Progress callbacks are off by default; turning them on lets on_progress see the cancel flag.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  // Lets libcurl refuse an answer whose announced length is above the cap before its body is read.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_bytes));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connect_timeout.count()));
  // The transfer fails after low_speed_time seconds spent below low_speed_bytes per second.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, options.low_speed_bytes);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.low_speed_time.count()));
  // Replaces libcurl's own reading of no_proxy, which the list keeps.
  const auto no_proxy = no_proxy_hosts(user_no_proxy());
  curl_easy_setopt(c, CURLOPT_NOPROXY, no_proxy.c_str());

  const CURLcode rc = curl_easy_perform(c);
  // too_large is tested first because on_data's refusal shows up as a write error, not as
  // CURLE_FILESIZE_EXCEEDED.
  if (t.too_large || rc == CURLE_FILESIZE_EXCEEDED)
    return tv::unexpected("request to " + url + " failed: the answer is larger than " + std::to_string(max_bytes) +
                          " bytes");
  if (rc != CURLE_OK)
    return tv::unexpected("request to " + url + " failed: " + (error[0] ? error : curl_easy_strerror(rc)));
  Response r;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
  // A 2xx answer with no body never reached on_data, so the started event fires here; start
  // ignores a second call.
  if (events && r.status >= 200 && r.status < 300) t.start();  // an empty body still starts
  r.body = std::move(t.body);
  return r;
}

}  // namespace

std::string no_proxy_hosts(const char* user_list) {
  constexpr std::string_view loopback = "localhost,127.0.0.0/8,::1";
  std::string_view user = user_list ? user_list : "";
  const auto first = user.find_first_not_of(" \t,");
  if (first == std::string_view::npos) return std::string(loopback);
  user = user.substr(first, user.find_last_not_of(" \t,") + 1 - first);
  if (user == "*") return "*";
  return std::string(user) + "," + std::string(loopback);
}

tv::Expected<std::optional<Release>, std::string> check_for_update(const CheckRequest& request,
                                                                   const HttpOptions& options) {
  auto current = parse_version(request.current_version);
  if (!current) return tv::unexpected(current.error());
  // Stays the message when the list of endpoints is empty.
  std::string last_error = "no update endpoint is configured";
  bool asked = false;
  for (const auto& templ : request.endpoints) {
    const auto url = fill_endpoint(templ, request.platform, request.current_version);
    // Looking the host up would only send DNS queries that cannot succeed.
    if (host_never_resolves(url)) continue;
    asked = true;
    // The description has its own size cap and reports no events.
    auto response = get(url, "application/json", options.max_description_bytes, nullptr, options);
    if (!response) {
      last_error = response.error();
      continue;
    }
    // 204 means the endpoint has no update to offer, and it ends the search.
    if (response->status == 204) return std::optional<Release>{};
    // A transport error or a failing status moves on to the next endpoint and keeps its text as
    // the last error.
    if (response->status < 200 || response->status >= 300) {
      last_error = url + " answered " + std::to_string(response->status);
      continue;
    }
    const std::string_view body(reinterpret_cast<const char*>(response->body.data()), response->body.size());
    auto release = parse_release(body, platform_keys(request.platform));
    // A parse failure is final: later endpoints are not tried.
    if (!release) return tv::unexpected(release.error());
    // An equal or older release counts as no update.
    if (compare(release->version, *current) <= 0) return std::optional<Release>{};
    return std::optional<Release>(std::move(*release));
  }
  // Only placeholders: there is no update to be had.
  if (!asked && !request.endpoints.empty()) return std::optional<Release>{};
  // Every endpoint that was asked failed, or no endpoint is configured.
  return tv::unexpected(last_error);
}

tv::Expected<std::vector<std::uint8_t>, std::string> download(const std::string& url, const DownloadEvents& events,
                                                              const HttpOptions& options) {
  // The archive has its own cap and reports started and progress through events.
  auto response = get(url, "application/octet-stream", options.max_archive_bytes, &events, options);
  if (!response) return tv::unexpected(response.error());
  if (response->status < 200 || response->status >= 300)
    return tv::unexpected(url + " answered " + std::to_string(response->status));
  // finished fires only once a 2xx answer has been read in full.
  if (events.finished) events.finished();
  return std::move(response->body);
}

}  // namespace updater
