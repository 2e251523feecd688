/*
 * Runs a test HTTPS server on the loopback address, using a CA and server certificate that start
 * creates in `dir` with the openssl command line tool. Tests register a canned Reply per path with
 * set. On the server's own thread, one catch-all GET handler looks up the path under mutex_,
 * records the request for last_request, and answers with one of: a fixed body, a body chunked in
 * 100-byte pieces, an endless repeat, or a stall. The destructor raises stopping_ so endless and
 * stalled providers give up, then stops the server and joins its thread. publish_release uses set
 * to serve an archive and a JSON release description that points at it.
 */
#include "https_server.hpp"

#include <chrono>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace updater_test {

std::unique_ptr<HttpsServer> HttpsServer::start(const std::filesystem::path& dir) {
  // When openssl is absent, start returns nullptr, the same result as any later setup failure.
  if (!have_tool("openssl")) return nullptr;
  const auto ca_key = (dir / "ca.key").string(), ca = (dir / "ca.pem").string();
  const auto key = (dir / "server.key").string(), csr = (dir / "server.csr").string(),
             cert = (dir / "server.pem").string();
  // Key options shared by the CA and the server key: a P-256 EC key written without a passphrase.
  const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  // Appends b to a copy of a, so the braced argument lists below can be joined in one expression.
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  if (run(with(with({"openssl", "req", "-x509"}, ec),
               {"-keyout", ca_key, "-out", ca, "-days", "2", "-subj", "/CN=Updater Test CA"})) != 0 ||
      run(with(with({"openssl", "req"}, ec), {"-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1", "-addext",
                                              "subjectAltName=IP:127.0.0.1"})) != 0 ||
      run({"openssl", "x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", cert, "-days",
           "2", "-copy_extensions", "copyall"}) != 0)
    return nullptr;

  // The constructor is private, so std::make_unique cannot call it here.
  std::unique_ptr<HttpsServer> s(new HttpsServer());
  s->ca_file_ = ca;
  s->server_ = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
  if (!s->server_->is_valid()) return nullptr;
  // A single handler serves every path. The raw server pointer it captures stays valid because the
  // destructor stops and joins the server thread before any member is destroyed.
  s->server_->Get(".*", [srv = s.get()](const httplib::Request& req, httplib::Response& res) {
    // The answer for any path never registered: status 404 with an empty body.
    Reply reply{404, "", "text/plain", false};
    {
      // The lock is held only while recording and copying the reply. The response is produced
      // afterwards, so a slow provider never blocks set or last_request.
      std::lock_guard lock(srv->mutex_);
      // Only the latest request is kept; each GET overwrites the previous record.
      srv->last_ = SeenRequest{req.path, req.get_header_value("Accept"), req.get_header_value("User-Agent")};
      if (auto it = srv->replies_.find(req.path); it != srv->replies_.end()) reply = it->second;
    }
    res.status = reply.status;
    // Repeat: the same body is written again on every call until the client leaves, the server
    // stops, or offset passes 256 MiB.
    if (reply.then == Reply::Then::repeat) {
      res.set_chunked_content_provider(reply.content_type,
                                       [srv, body = reply.body](size_t offset, httplib::DataSink& sink) {
                                         // Far above every limit under test, so that the loop is bounded all the same.
                                         if (srv->stopping_ || offset > (std::size_t{256} << 20)) return false;
                                         return sink.write(body.data(), body.size());  // false once the client has gone
                                       });
    } else if (reply.then == Reply::Then::stall) {
      // Stall: the body is sent once, then the connection stays open. Each later call sleeps 20 ms
      // and returns true, until the server stops or 60 seconds pass.
      res.set_chunked_content_provider(
          reply.content_type, [srv, body = reply.body, since = std::chrono::steady_clock::time_point{}](
                                  size_t offset, httplib::DataSink& sink) mutable {
            // Offset 0 marks the first call, so the 60-second clock starts when the body is first
            // written; `since` is per-response state kept by the mutable lambda.
            if (offset == 0) {
              since = std::chrono::steady_clock::now();
              return sink.write(body.data(), body.size());
            }
            // Returning false ends the chunked response.
            if (srv->stopping_ || std::chrono::steady_clock::now() - since > std::chrono::seconds(60)) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return true;
          });
    } else if (reply.chunked) {
      // Plain chunked: each call sends at most 100 bytes from offset. A 250-byte body goes out as
      // 100, 100 and 50 bytes, and the call at offset 250 signals done.
      res.set_chunked_content_provider(reply.content_type, [body = reply.body](size_t offset, httplib::DataSink& sink) {
        if (offset < body.size())
          sink.write(body.data() + offset, std::min<size_t>(100, body.size() - offset));
        else
          sink.done();
        return true;
      });
    } else if (!reply.body.empty()) {
      // Otherwise a plain body with a known length; an empty body leaves the response without
      // content.
      res.set_content(reply.body, reply.content_type);
    }
  });
  // Binds a free port on loopback before the thread starts, so url() is usable as soon as start
  // returns. A result of 0 or less means binding failed.
  s->port_ = s->server_->bind_to_any_port("127.0.0.1");
  if (s->port_ <= 0) return nullptr;
  // The listening loop runs on thread_ until stop() is called in the destructor.
  s->thread_ = std::thread([srv = s->server_.get()] { srv->listen_after_bind(); });
  return s;
}

HttpsServer::~HttpsServer() {
  // Set before stop() so that running repeat and stall providers return false and the server can
  // finish.
  stopping_ = true;
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string HttpsServer::url(const std::string& path) const {
  // Expects `path` to begin with a slash.
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpsServer::set(const std::string& path, Reply reply) {
  std::lock_guard lock(mutex_);
  // Replaces any earlier reply for the same path; it applies to requests that arrive later.
  replies_[path] = std::move(reply);
}

std::optional<SeenRequest> HttpsServer::last_request() const {
  std::lock_guard lock(mutex_);
  return last_;
}

}  // namespace updater_test

namespace updater_test {

// Registers two replies: the archive bytes at "/" plus its file name, served as gzip, and at
// check_path a JSON release holding a version, notes, a date, and a per-platform URL and
// signature. The signature's trusted comment is "version:" followed by signed_version, or by
// version when signed_version is empty. This lets a test make the description and the signed
// version disagree.
std::string publish_release(HttpsServer& server, const KeyPair& keys, const std::filesystem::path& archive_file,
                            const std::string& version, const std::string& check_path, const std::string& platform_key,
                            const std::string& signed_version) {
  std::string archive_path = "/";  // appended: GCC 12 at -O3 warns falsely on "/" + name
  archive_path += archive_file.filename().string();
  const auto url = server.url(archive_path);
  server.set(archive_path, {200, read_text(archive_file), "application/gzip"});
  nlohmann::json release = {
      {"version", version},
      {"notes", "Release " + version},
      {"pub_date", "2024-06-01T12:00:00Z"},
      {"platforms",
       {{platform_key,
         {{"url", url},
          {"signature",
           sign(keys, archive_file, false, "version:" + (signed_version.empty() ? version : signed_version))}}}}}};
  // Uses the Reply defaults for the rest: JSON content type and a body with a known length.
  server.set(check_path, {200, release.dump()});
  return url;
}

}  // namespace updater_test
