// An HTTPS server on 127.0.0.1 with a CA and certificate made at run time (openssl CLI).
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "support.hpp"

namespace httplib {
class SSLServer;
}

namespace updater_test {

struct Reply {
  // How a chunked body goes on after `body`.
  enum class Then { end, repeat, stall };
  Reply(int s = 200, std::string b = {}, std::string type = "application/json", bool c = false, Then t = Then::end)
      : status(s), body(std::move(b)), content_type(std::move(type)), chunked(c || t != Then::end), then(t) {}
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  bool chunked = false;  // no Content-Length: the size is unknown
  // repeat: `body` again and again until the client goes (an endless answer);
  // stall: nothing more, the connection held open (a stalled server).
  Then then = Then::end;
};

struct SeenRequest {
  std::string path;
  std::string accept;
  std::string user_agent;
};

class HttpsServer {
 public:
  // Makes the certificates in `dir`; nothing when openssl is missing or fails.
  static std::unique_ptr<HttpsServer> start(const std::filesystem::path& dir);
  ~HttpsServer();

  const std::string& ca_file() const { return ca_file_; }
  std::string url(const std::string& path) const;
  void set(const std::string& path, Reply reply);
  std::optional<SeenRequest> last_request() const;

 private:
  HttpsServer() = default;
  std::string ca_file_;
  int port_ = 0;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};  // ends endless and stalled answers
  mutable std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  std::optional<SeenRequest> last_;
};

}  // namespace updater_test

namespace updater_test {

// Serves `archive_file`, signed with `keys`, as release `version` at `check_path`, with the
// download under the platform key `platform_key`. The signature vouches for `signed_version`,
// or for `version` when that is empty. Returns the archive's URL.
std::string publish_release(HttpsServer& server, const KeyPair& keys, const std::filesystem::path& archive_file,
                            const std::string& version, const std::string& check_path, const std::string& platform_key,
                            const std::string& signed_version = "");

}  // namespace updater_test
