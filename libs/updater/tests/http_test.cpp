/*
 * Tests the updater's HTTP layer against a loopback HTTPS server that the whole Https suite
 * shares. The covered behaviour includes filling the check URL template, reading the check's
 * answer, falling back across endpoints, download progress events, size and speed limits,
 * certificate trust and proxy routing. Each test first sets the reply for a path on the shared
 * server and then calls check_for_update or download. Small helpers act as misbehaving peers: a
 * listener that never answers, a proxy that refuses every tunnel and records request lines, and a
 * scope that sets environment variables and puts them back.
 */
#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "https_server.hpp"
#include "updater/http.hpp"

namespace {

using namespace updater_test;

// Both objects are static raw pointers because SetUpTestSuite and TearDownTestSuite are static; a
// null server_ makes SetUp skip every test in the suite.
class Https : public testing::Test {
 protected:
  // The server is started inside the temp directory, so TearDownTestSuite deletes it before the
  // directory.
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    server_ = HttpsServer::start(dir_->path()).release();
  }
  static void TearDownTestSuite() {
    delete server_;
    delete dir_;
  }
  void SetUp() override {
    if (!server_) GTEST_SKIP() << "no openssl to make the test certificates";
  }
  // Options that trust only the test CA file and carry no cancel flag.
  updater::HttpOptions trusted() const { return {server_->ca_file(), nullptr}; }
  // A single-endpoint check at current version 1.1.0 for linux/x86_64, so a server answer of 1.1.0
  // counts as equal.
  updater::CheckRequest request(const std::string& path) const {
    return {{server_->url(path)}, "1.1.0", updater::Platform{"linux", "x86_64", "dir"}};
  }

  static TempDir* dir_;
  static HttpsServer* server_;
};
TempDir* Https::dir_ = nullptr;
HttpsServer* Https::server_ = nullptr;

// A 204 reply is a successful check with no update: the outer result holds a value, and the
// optional inside it is empty. The template becomes /update/linux/x86_64/1.1.0, the only path
// given a reply here, so a wrong fill would not get the 204.
TEST_F(Https, CheckFillsTheTemplateAndSendsItsHeaders) {
  server_->set("/update/linux/x86_64/1.1.0", {204});
  auto r = updater::check_for_update({{server_->url("/update/{{target}}/{{arch}}/{{current_version}}")},
                                      "1.1.0",
                                      updater::Platform{"linux", "x86_64", "dir"}},
                                     trusted());
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(*r);
  auto seen = server_->last_request();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->path, "/update/linux/x86_64/1.1.0");
  EXPECT_EQ(seen->accept, "application/json");
  EXPECT_TRUE(seen->user_agent.starts_with("telvane-updater/")) << seen->user_agent;
}

TEST_F(Https, CheckAnswers) {
  const std::string sig = R"("signature":"c2ln")";
  struct Case {
    const char* name;
    Reply reply;
    bool ok;
    const char* offered;  // version offered, nullptr: none
    // Compared only when a version is offered.
    const char* url = "";
  } cases[] = {
      {"no content", {204}, true, nullptr},
      {"equal version", {200, R"({"version":"1.1.0","url":"https://h/a",)" + sig + "}"}, true, nullptr},
      {"older version", {200, R"({"version":"1.0.9","url":"https://h/a",)" + sig + "}"}, true, nullptr},
      {"pre-release of the same", {200, R"({"version":"1.1.0-rc.1","url":"https://h/a",)" + sig + "}"}, true, nullptr},
      {"newer, top level",
       {200, R"({"version":"1.2.0","notes":"n","url":"https://h/top",)" + sig + "}"},
       true,
       "1.2.0",
       "https://h/top"},
      {"newer, platforms",
       {200, R"({"version":"2.0.0","platforms":{"linux-x86_64":{"url":"https://h/p",)" + sig + "}}}"},
       true,
       "2.0.0",
       "https://h/p"},
      {"server error", {500, "oops", "text/plain"}, false, nullptr},
      {"not found", {404}, false, nullptr},
      {"unreadable JSON", {200, "{\"version\":"}, false, nullptr},
      {"missing url", {200, R"({"version":"1.2.0",)" + sig + "}"}, false, nullptr},
      {"missing signature", {200, R"({"version":"1.2.0","url":"https://h/a"})"}, false, nullptr},
  };
  for (const auto& c : cases) {
    server_->set("/check", c.reply);
    auto r = updater::check_for_update(request("/check"), trusted());
    // The outer Expected must match ok first; has_value below is the inner optional of the offered
    // release.
    ASSERT_EQ(static_cast<bool>(r), c.ok) << c.name << (r ? "" : ": " + r.error());
    if (!r) continue;
    ASSERT_EQ(r->has_value(), c.offered != nullptr) << c.name;
    if (*r) {
      EXPECT_EQ((*r)->version_text, c.offered) << c.name;
      EXPECT_EQ((*r)->url, c.url) << c.name;
    }
  }
}

TEST_F(Https, CertificateMustBeTrusted) {
  server_->set("/check", {204});
  // The system store does not know the test CA.
  auto r = updater::check_for_update(request("/check"), {});
  ASSERT_FALSE(r);
  // Plain HTTP is refused outright.
  auto plain = updater::check_for_update({{"http://127.0.0.1:1/check"}, "1.1.0"}, trusted());
  EXPECT_FALSE(plain);
}

// No reply is set for /gone, yet the check still returns 1.3.0 from /check, the second endpoint.
TEST_F(Https, FirstEndpointThatAnswersDecides) {
  server_->set("/check", {200, R"({"version":"1.3.0","url":"https://h/a","signature":"s"})"});
  auto req = request("/check");
  req.endpoints.insert(req.endpoints.begin(), server_->url("/gone"));
  auto r = updater::check_for_update(req, trusted());
  ASSERT_TRUE(r && *r);
  EXPECT_EQ((*r)->version_text, "1.3.0");
}

// The .invalid domain never resolves, so anything other than skipping this endpoint would fail.
const std::string kPlaceholder = "https://updates.telvane.invalid/update/{{target}}/{{arch}}/{{current_version}}";

// No look-up and no request: the answer is there at once.
TEST(Check, PlaceholderAloneAnswersNoUpdate) {
  auto r = updater::check_for_update({{kPlaceholder}, "1.1.0"});
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(*r);
}

TEST_F(Https, PlaceholderBeforeARealEndpointLeavesItToDecide) {
  server_->set("/check", {200, R"({"version":"1.3.0","url":"https://h/a","signature":"s"})"});
  auto req = request("/check");
  req.endpoints.insert(req.endpoints.begin(), kPlaceholder);
  auto r = updater::check_for_update(req, trusted());
  ASSERT_TRUE(r && *r) << (r ? "no update" : r.error());
  EXPECT_EQ((*r)->version_text, "1.3.0");
}

// Turns the three DownloadEvents callbacks into text. The start event prints "none" when its size
// is empty, as with a chunked reply that sends no length.
struct Recorded {
  std::vector<std::string> events;
  updater::DownloadEvents sink() {
    return {[this](std::optional<std::uint64_t> n) { events.push_back("start " + (n ? std::to_string(*n) : "none")); },
            [this](std::size_t n) { events.push_back("chunk " + std::to_string(n)); },
            [this] { events.push_back("finish"); }};
  }
};

// Merges each run of chunk events into one "chunks" entry and sums their sizes into total;
// substr(6) skips "chunk ". For example, start 300000, chunk 16384, chunk 16384, finish gives
// start 300000, chunks, finish with total 32768.
std::vector<std::string> collapse(const std::vector<std::string>& events, std::size_t& total) {
  std::vector<std::string> out;
  total = 0;
  for (const auto& e : events) {
    if (e.starts_with("chunk ")) {
      total += std::stoul(e.substr(6));
      if (!out.empty() && out.back() == "chunks") continue;
      out.push_back("chunks");
    } else {
      out.push_back(e);
    }
  }
  return out;
}

// A reply with a length reports it at start; a chunked reply reports "start none". Both must
// deliver all 300000 bytes through the chunk events.
TEST_F(Https, DownloadReportsStartChunksFinishInOrder) {
  const std::string body(300'000, 'z');
  for (bool chunked : {false, true}) {
    server_->set("/a.tar.gz", {200, body, "application/gzip", chunked});
    Recorded rec;
    auto bytes = updater::download(server_->url("/a.tar.gz"), rec.sink(), trusted());
    ASSERT_TRUE(bytes) << bytes.error();
    EXPECT_EQ(bytes->size(), body.size());
    std::size_t total = 0;
    const auto shape = collapse(rec.events, total);
    EXPECT_EQ(shape, (std::vector<std::string>{chunked ? "start none" : "start 300000", "chunks", "finish"}));
    EXPECT_EQ(total, body.size());
  }
}

// A 404 fails before any event, so start is never reported. A cancel flag that is already true
// fails even a good 200 reply; rec is reused there, and its events are not checked.
TEST_F(Https, FailedDownloadReportsNoArchive) {
  server_->set("/missing.tar.gz", {404, "not here", "text/plain"});
  Recorded rec;
  EXPECT_FALSE(updater::download(server_->url("/missing.tar.gz"), rec.sink(), trusted()));
  EXPECT_TRUE(rec.events.empty());
  std::atomic<bool> cancel{true};
  server_->set("/a.tar.gz", {200, std::string(1000, 'z'), "application/gzip"});
  EXPECT_FALSE(updater::download(server_->url("/a.tar.gz"), rec.sink(), {server_->ca_file(), &cancel}));
}

// A listening TCP socket on 127.0.0.1 with a port of the kernel's choice; -1 where that fails.
int listen_on_loopback(int& port) {
  // The zeroed address leaves port 0, so bind takes a free port and getsockname reads it back. A
  // failed socket short-circuits the condition before bind.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  port = ntohs(a.sin_port);
  return fd;
}

// A TCP port on loopback whose connections the kernel accepts and nobody ever answers.
class SilentListener {
 public:
  // Nothing ever calls accept, but the kernel completes handshakes up to the backlog of 8. A
  // client therefore connects and then waits for a TLS reply that never comes.
  SilentListener() : fd_(listen_on_loopback(port_)) {}
  ~SilentListener() {
    if (fd_ >= 0) ::close(fd_);
  }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  int port() const { return port_; }

 private:
  // Declared before fd_, so the default 0 is set first and listen_on_loopback then writes the real
  // port; in the other order, the initializer would overwrite it.
  int port_ = 0;
  int fd_;
};

// Each case must end with an error whose text names its limit. The check is capped at
// kMaxDescriptionBytes (1048576). Downloads are capped by max_archive_bytes, and an endless error
// page counts against that cap too. The quick options give a 1-second low-speed window ("too
// slow") and a 1-second connect limit ("timeout").
TEST_F(Https, EndlessStalledOrSilentServersEndWithAClearError) {
  using Then = Reply::Then;
  const std::string piece(64 * 1024, 'z');
  auto quick = [this] {
    auto o = trusted();
    o.connect_timeout = std::chrono::seconds(1);
    o.low_speed_time = std::chrono::seconds(1);
    return o;
  };
  auto small_archive = [this] {
    auto o = trusted();
    // 4 << 20 is 4 × 1048576 = 4194304, the figure expected in the error text.
    o.max_archive_bytes = 4 << 20;
    return o;
  };
  SilentListener silent;
  ASSERT_NE(silent.port(), 0);
  const std::string silent_url = "https://127.0.0.1:" + std::to_string(silent.port()) + "/check";
  struct Case {
    const char* name;
    Reply reply;
    bool download;  // else the check
    updater::HttpOptions options;
    std::string expected;  // in the error text
    std::string url = {};  // else the server's /endless
  } cases[] = {
      // The check's own limit, as the program uses it.
      {"endless check",
       {200, piece, "application/json", true, Then::repeat},
       false,
       trusted(),
       "larger than 1048576 bytes"},
      {"check with a huge length",
       {200, std::string(updater::kMaxDescriptionBytes + 1, ' ')},
       false,
       trusted(),
       "larger than 1048576 bytes"},
      {"endless download",
       {200, piece, "application/gzip", true, Then::repeat},
       true,
       small_archive(),
       "larger than 4194304 bytes"},
      {"endless error page",
       {500, piece, "text/plain", true, Then::repeat},
       true,
       small_archive(),
       "larger than 4194304 bytes"},
      {"stalled check", {200, "{", "application/json", true, Then::stall}, false, quick(), "too slow"},
      {"stalled download", {200, "gz", "application/gzip", true, Then::stall}, true, quick(), "too slow"},
      {"silent server", {}, false, quick(), "timeout", silent_url},
  };
  // Each case gets a fresh cancel flag and runs on its own thread, so a hang can be broken off
  // from here.
  for (auto& c : cases) {
    server_->set("/endless", c.reply);
    std::atomic<bool> cancel{false};
    c.options.cancel = &cancel;
    const auto url = c.url.empty() ? server_->url("/endless") : c.url;
    // The lambda captures c, url and cancel by reference; result.get() below waits for it before
    // they leave scope.
    auto result = std::async(std::launch::async, [&]() -> tv::Expected<void, std::string> {
      if (c.download) {
        auto r = updater::download(url, {}, c.options);
        if (!r) return tv::unexpected(r.error());
        return {};
      }
      auto r = updater::check_for_update({{url}, "1.1.0", updater::Platform{"linux", "x86_64", "dir"}}, c.options);
      if (!r) return tv::unexpected(r.error());
      return {};
    });
    // Only a guard against hanging the suite; the limits under test are far shorter.
    if (result.wait_for(std::chrono::seconds(50)) != std::future_status::ready) {
      // Setting the flag makes the running call end, so result.get() can return and the case fails
      // instead of blocking.
      cancel = true;
      ADD_FAILURE() << c.name << ": still running";
    }
    auto r = result.get();
    ASSERT_FALSE(r) << c.name;
    EXPECT_NE(r.error().find(c.expected), std::string::npos) << c.name << ": " << r.error();
  }
}

// Sets environment variables for one scope (null: unset) and puts back what was there.
class ScopedEnv {
 public:
  // Each old value is saved before the new one is set. The destructor restores in reverse order,
  // so if a name is listed twice, the value from before the scope is what comes back.
  explicit ScopedEnv(std::vector<std::pair<std::string, const char*>> vars) {
    for (const auto& [name, value] : vars) {
      const char* old = std::getenv(name.c_str());
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      set(name, value);
    }
  }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      set(it->first, it->second ? it->second->c_str() : nullptr);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // A null value unsets the variable rather than setting it to an empty string.
  static void set(const std::string& name, const char* value) {
    if (value)
      ::setenv(name.c_str(), value, 1);
    else
      ::unsetenv(name.c_str());
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// An HTTP proxy on loopback that refuses every tunnel and keeps the request lines it was sent.
class RefusingProxy {
 public:
  // thread_ is the last member, so fd_, port_, stopping_ and the mutex are all initialized before
  // serve starts running. The destructor stops and joins the thread before closing the socket it
  // polls.
  RefusingProxy() : fd_(listen_on_loopback(port_)), thread_([this] { serve(); }) {}
  ~RefusingProxy() {
    stopping_ = true;
    thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  RefusingProxy(const RefusingProxy&) = delete;
  RefusingProxy& operator=(const RefusingProxy&) = delete;
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  // The 50 ms poll lets the loop notice stopping_ promptly. Each connection's header is read until
  // a blank line or 8 KiB, with every recv limited to 5 seconds. Only the first line is kept; with
  // no CRLF, substr keeps the whole header.
  void serve() {
    while (fd_ >= 0 && !stopping_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) != 1) continue;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      const timeval wait{5, 0};
      ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      std::string head;
      char buf[1024];
      while (head.find("\r\n\r\n") == std::string::npos && head.size() < 8192) {
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        head.append(buf, static_cast<std::size_t>(n));
      }
      {
        std::lock_guard lock(mutex_);
        requests_.push_back(head.substr(0, head.find("\r\n")));
      }
      // A 403 with an empty body refuses the tunnel, so the client gets an error with a status
      // instead of a connection.
      constexpr std::string_view refusal = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
      ::send(c, refusal.data(), refusal.size(), MSG_NOSIGNAL);
      ::close(c);
    }
  }

  int port_ = 0;
  int fd_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// The proxy variables that libcurl reads for an https URL, and one it must not.
const char* const kProxyVariables[] = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "http_proxy"};

TEST(NoProxy, LoopbackJoinsTheUsersList) {
  const std::string loopback = "localhost,127.0.0.0/8,::1";
  const std::pair<const char*, std::string> cases[] = {
      {nullptr, loopback},
      {"", loopback},
      {" , ", loopback},
      {"corp.example", "corp.example," + loopback},
      {" .corp.example, 10.0.0.0/8 ,", ".corp.example, 10.0.0.0/8," + loopback},
      {"*", "*"},
      {" * ", "*"},
  };
  for (const auto& [user, expected] : cases)
    EXPECT_EQ(updater::no_proxy_hosts(user), expected) << (user ? user : "(unset)");
}

// With a proxy that nothing listens at, a request through it would fail at once.
TEST_F(Https, LoopbackServersAreNeverReachedThroughTheUsersProxy) {
  // The socket is opened and then closed, which leaves a port that nothing listens on. Any request
  // sent through the proxy would therefore fail at once, so success shows the loopback server was
  // reached directly.
  int closed_port = 0;
  const int fd = listen_on_loopback(closed_port);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const std::string proxy = "http://127.0.0.1:" + std::to_string(closed_port);
  server_->set("/check", {204});
  server_->set("/a.tar.gz", {200, "gz", "application/gzip"});
  for (const char* variable : kProxyVariables) {
    for (const char* no_proxy : {static_cast<const char*>(nullptr), "corp.example"}) {
      // Every proxy variable is cleared, so only the one set next is in effect. The scope puts all
      // of them back at the end of each pass, including the one setenv changes, since it is among
      // the saved names.
      ScopedEnv env({{"https_proxy", nullptr},
                     {"HTTPS_PROXY", nullptr},
                     {"all_proxy", nullptr},
                     {"ALL_PROXY", nullptr},
                     {"http_proxy", nullptr},
                     {"no_proxy", no_proxy},
                     {"NO_PROXY", nullptr}});
      ::setenv(variable, proxy.c_str(), 1);
      const std::string name = std::string(variable) + (no_proxy ? ", no_proxy " + std::string(no_proxy) : "");
      auto checked = updater::check_for_update(request("/check"), trusted());
      EXPECT_TRUE(checked) << name << ": " << checked.error();
      auto bytes = updater::download(server_->url("/a.tar.gz"), {}, trusted());
      EXPECT_TRUE(bytes) << name << ": " << bytes.error();
    }
  }
}

// Other hosts, the update server's among them, still go through the proxy; the host is never
// looked up here, the proxy would do that.
TEST(Proxy, OtherHostsGoThroughTheUsersProxy) {
  // A fresh proxy for each variable keeps requests() to this pass alone. A CONNECT to port 443
  // with a 403 in the error shows the download went through the proxy without the client resolving
  // the .invalid host.
  for (const char* variable : {"https_proxy", "HTTPS_PROXY", "all_proxy"}) {
    RefusingProxy proxy;
    ScopedEnv env({{"https_proxy", nullptr},
                   {"HTTPS_PROXY", nullptr},
                   {"all_proxy", nullptr},
                   {"ALL_PROXY", nullptr},
                   {"no_proxy", "corp.example"},
                   {"NO_PROXY", nullptr},
                   {variable, proxy.url().c_str()}});
    auto bytes = updater::download("https://updates.telvane.invalid/a.tar.gz", {});
    ASSERT_FALSE(bytes) << variable;
    EXPECT_NE(bytes.error().find("403"), std::string::npos) << variable << ": " << bytes.error();
    EXPECT_EQ(proxy.requests(), std::vector<std::string>{"CONNECT updates.telvane.invalid:443 HTTP/1.1"}) << variable;
  }
}

}  // namespace
