// The headless host's HTTP contract, through a real HTTP client.
#include <gtest/gtest.h>

#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <rt/runtime.hpp>
#include <telvane/page_files.hpp>

#include "dispatcher.hpp"
#include "echo_bodies.hpp"
#include "headless/headless_host.hpp"
#include "headless_process.hpp"
#include "raw_http.hpp"

using Json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

// As the page's encodeURIComponent writes a command name into the path.
std::string encode_name(const std::string& name) {
  // Only ':' and '|' are escaped, which covers the plugin names used below: "plugin:window|center"
  // becomes "plugin%3Awindow%7Ccenter". Every other character passes through unchanged.
  std::string out;
  for (char ch : name) {
    if (ch == ':')
      out += "%3A";
    else if (ch == '|')
      out += "%7C";
    else
      out += ch;
  }
  return out;
}

// The members are declared in the order they must be built: dispatcher_ takes runtime_, state_ and
// bodies_, and server_ takes dispatcher_'s handler, so moving a declaration above what it uses
// would hand it an unbuilt member.
class HeadlessTest : public ::testing::Test {
 protected:
  HeadlessTest() {
    telvane::testing::add_echo_bodies(bodies_);
    // Port 0 lets the server pick an ephemeral port; a failed start is recorded as a test failure
    // and leaves port_ at 0, so later requests fail instead of the fixture throwing.
    auto port = server_.start(0);
    EXPECT_TRUE(port);
    port_ = port ? *port : 0;
  }

  httplib::Client client() {
    httplib::Client c("127.0.0.1", port_);
    // A 10 s read time-out makes a hung answer fail the test rather than block it.
    c.set_read_timeout(10, 0);
    return c;
  }
  // The one Origin value that RefusesForeignHostsAndOrigins expects to be accepted.
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  telvane::testing::RawHttp raw() const { return telvane::testing::RawHttp(port_); }

  rt::Runtime runtime_{2, 1};
  telvane::BodyRegistry bodies_;
  std::shared_ptr<telvane::AppState> state_ = std::make_shared<telvane::AppState>();
  std::shared_ptr<telvane::headless::HeadlessHost> host_ = std::make_shared<telvane::headless::HeadlessHost>();
  telvane::Dispatcher dispatcher_{runtime_, state_, bodies_};
  telvane::headless::HeadlessServer server_{telvane::page_files(), host_, dispatcher_.handler()};
  std::uint16_t port_ = 0;
};

}  // namespace

TEST_F(HeadlessTest, ServesThePageFiles) {
  auto c = client();
  for (const auto& f : telvane::page_files()) {
    auto r = c.Get(std::string(f.path));
    ASSERT_TRUE(r) << f.path;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Content-Type"), f.mime);
    // value_or("?") turns a failed decompression into a mismatch rather than an exception.
    EXPECT_EQ(r->body, wv::decompress(f).value_or("?"));
  }
  auto missing = c.Get("/assets/nothing.js");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

TEST_F(HeadlessTest, InvokeAnswersValuesAndTheExactErrorTexts) {
  auto c = client();
  struct Case {
    std::string name;
    std::string body;
    int status;
    Json expect;
  };
  // The cases cover echoed arguments in the table's order, a float where a u32 is expected, a
  // missing key, a name that differs only in case, window and updater plugin calls that answer
  // null, and a body that is not JSON.
  const Case cases[] = {
      {"read_object_properties", R"({"objectType":"analogInput","objectInstance":7})", 200,
       Json::parse(R"(["analogInput",7])")},
      {"read_object_properties",
       R"({"objectType":"analogInput","objectInstance":5.0})",
       400,
       {{"error",
         "invalid args `objectInstance` for command `read_object_properties`: invalid type: "
         "floating point `5.0`, expected u32"}}},
      {"read_object_properties",
       "{}",
       400,
       {{"error", "command read_object_properties missing required key objectType"}}},
      {"Read_Object_Properties", "{}", 400, {{"error", "Command Read_Object_Properties not found"}}},
      {"plugin:window|center", "{}", 200, nullptr},
      {"plugin:window|set_size", R"({"width":460,"height":720})", 200, nullptr},
      {"plugin:updater|check", "{}", 200, nullptr},
      {"disconnect", "not json", 400, {{"error", "Malformed command call"}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name + " " + k.body);
    auto r = c.Post("/invoke/" + encode_name(k.name), k.body, "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, k.status);
    // Parsing without exceptions means a body that is not JSON yields a discarded value, which
    // matches none of the expected values.
    EXPECT_EQ(Json::parse(r->body, nullptr, false), k.expect);
  }
  // Unlike the other plugin calls, process restart is refused; only the presence of a string error
  // is checked, not its text.
  auto refused = c.Post("/invoke/" + encode_name("plugin:process|restart"), "{}", "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  EXPECT_TRUE(Json::parse(refused->body)["error"].is_string());
}

TEST_F(HeadlessTest, RefusesForeignHostsAndOrigins) {
  auto c = client();
  struct Case {
    httplib::Headers headers;
    int status;
  };
  const Case cases[] = {
      {{{"Origin", origin()}}, 200},
      {{}, 200},
      {{{"Origin", "http://evil.example"}}, 403},
      {{{"Origin", "http://localhost:" + std::to_string(port_)}}, 403},
      {{{"Origin", "null"}}, 403},
      {{{"Host", "evil.example"}}, 403},
      {{{"Host", "localhost:" + std::to_string(port_)}}, 403},
      {{{"Host", "127.0.0.1:" + std::to_string(port_ + 1)}}, 403},
  };
  // Each case is sent both to an invoke path and to a page file, so the check holds for commands
  // and static files alike.
  for (const auto& k : cases) {
    auto post = c.Post("/invoke/disconnect", k.headers, "{}", "application/json");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, k.status);
    auto get = c.Get("/index.html", k.headers);
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, k.status);
  }
}

TEST_F(HeadlessTest, EventsReachEveryStream) {
  std::atomic<int> got = 0;
  auto listen = [&](std::string* seen) {
    auto c = client();
    c.Get("/events", [&, seen](const char* data, std::size_t n) {
      seen->append(data, n);
      // While "event: sim-written" has not arrived, the inner find returns npos, the outer search
      // from npos also gives npos, and reading goes on; returning false ends this client's request
      // once that event's blank line is in.
      if (seen->find("\n\n", seen->find("event: sim-written")) != std::string::npos) {
        ++got;
        return false;
      }
      return true;
    });
  };
  std::string a, b;
  std::thread ta(listen, &a), tb(listen, &b);
  // Both streams must be registered before emitting, or an event sent before a client connects
  // would never reach it; the wait is bounded at about 5 s.
  for (int i = 0; i < 5000 && host_->events().streams() < 2; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(host_->events().streams(), 2u);

  // The newline in "note" checks that the data line carries it escaped as backslash-n, so one
  // event never spans two data lines.
  host_->emit("sim-tick", Json{{"device_id", 1}, {"note", "line\nbreak"}});
  host_->emit("sim-written", Json{{"key", "t"}, {"value", 2.5}});
  ta.join();
  tb.join();
  EXPECT_EQ(got, 2);
  for (const auto* s : {&a, &b}) {
    EXPECT_NE(s->find("event: sim-tick\ndata: {\"device_id\":1,\"note\":\"line\\nbreak\"}\n\n"), std::string::npos)
        << *s;
    EXPECT_NE(s->find("event: sim-written\ndata: {\"key\":\"t\",\"value\":2.5}\n\n"), std::string::npos) << *s;
  }
  // After both clients end their requests, the hub must drop both streams within about 5 s.
  for (int i = 0; i < 5000 && host_->events().streams() > 0; ++i) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(host_->events().streams(), 0u);  // closed streams are dropped
}

namespace {

const std::string kCall = R"({"objectType":"analogInput","objectInstance":7})";
const std::string kEchoed = R"(["analogInput",7])";
// The exact error body of a 413, built from kMaxBodyBytes so it follows the limit.
const std::string kTooLarge =
    R"({"error":"Request body too large: at most )" + std::to_string(telvane::headless::kMaxBodyBytes) + R"( bytes"})";

// `kCall` padded with spaces to `size` bytes, sent in chunks of 64 KiB.
std::string chunked(std::size_t size) {
  // size must be at least kCall.size(); the padding keeps the JSON valid while the body reaches
  // the exact byte count.
  std::string body = kCall + std::string(size - kCall.size(), ' ');
  std::string out;
  for (std::size_t at = 0; at < body.size(); at += 65536) {
    const auto piece = body.substr(at, 65536);
    char length[16];
    // Chunk sizes are written in hex, so a full 64 KiB piece is "10000"; the final piece may be
    // shorter, and the zero-length chunk ends the body.
    std::snprintf(length, sizeof length, "%zx\r\n", piece.size());
    out += length + piece + "\r\n";
  }
  return out + "0\r\n\r\n";
}

}  // namespace

// Arguments above 1 MiB are refused without being kept: read to their end and dropped, so
// that the connection stays in step for the next call.
TEST_F(HeadlessTest, RefusesBodiesAboveTheLimit) {
  constexpr std::size_t kLimit = telvane::headless::kMaxBodyBytes;
  struct Case {
    std::string name;
    std::string method;
    std::size_t size;
    bool chunks;
    int status;
    std::string answer;
  };
  // Each size is tried both with a Content-Length and in chunks, so the limit applies to the
  // decoded length too; the PUT case shows it applies whatever the method.
  const Case cases[] = {
      {"at the limit", "POST", kLimit, false, 200, kEchoed},
      {"above the limit", "POST", kLimit + 1, false, 413, kTooLarge},
      {"far above the limit", "POST", 8 * kLimit, false, 413, kTooLarge},
      {"in chunks, at the limit", "POST", kLimit, true, 200, kEchoed},
      {"in chunks, above the limit", "POST", kLimit + 1, true, 413, kTooLarge},
      {"in chunks, far above the limit", "POST", 8 * kLimit, true, 413, kTooLarge},
      {"in chunks, to another method", "PUT", 2 * kLimit, true, 413, kTooLarge},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    using telvane::testing::RawHttp;
    const std::string path = "/invoke/read_object_properties";
    // Built before connecting: the host closes a connection that stays idle for seconds.
    const std::string request =
        k.chunks ? RawHttp::request(port_, k.method, path, {}, "Transfer-Encoding: chunked\r\n") + chunked(k.size)
                 : RawHttp::request(port_, k.method, path, kCall + std::string(k.size - kCall.size(), ' '));
    // Every case uses a fresh connection, so a connection left out of step by one case cannot
    // spoil the next.
    auto c = raw();
    ASSERT_TRUE(c.send(request));
    auto r = c.response();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, k.status);
    EXPECT_EQ(r->body, k.answer);
    // The same connection takes the next call.
    ASSERT_TRUE(c.send(c.request("POST", path, kCall)));
    auto next = c.response();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->body, kEchoed);
  }
}

// Chromium keeps one connection for many calls and accepts compressed answers; the answers
// come plain, on the same connection, call after call.
TEST_F(HeadlessTest, KeepsConnectionsAliveAndAnswersPlain) {
  // One raw connection serves all 20 calls; a browser's Accept-Encoding is sent each time, and no
  // answer may carry Content-Encoding.
  auto c = raw();
  const std::string browser = "Accept-Encoding: gzip, deflate, br, zstd\r\n";
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(c.send(c.request("POST", "/invoke/read_object_properties", kCall, browser)));
    auto r = c.response();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, kEchoed);
    EXPECT_EQ(r->head.find("Content-Encoding"), std::string::npos) << r->head;
  }
  // Finds the first embedded page file whose mime is text/css, by projecting each file onto its
  // mime member.
  const auto css = std::ranges::find(telvane::page_files(), std::string_view("text/css"), &wv::EmbeddedFile::mime);
  ASSERT_NE(css, telvane::page_files().end());
  ASSERT_TRUE(c.send(c.request("GET", std::string(css->path), {}, browser)));
  auto sheet = c.response();
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->status, 200);
  EXPECT_EQ(sheet->head.find("Content-Encoding"), std::string::npos) << sheet->head;
}

// Every open event stream holds a connection: a stream past the cap is refused, and commands
// still answer while the most streams are open.
TEST_F(HeadlessTest, StreamsNeverTakeEveryConnection) {
  // Each stream waits for its answer head before the next opens, so the hub's count is exact by
  // the time it is checked.
  constexpr std::size_t kStreams = telvane::headless::kMaxEventStreams;
  std::vector<telvane::testing::RawHttp> streams;
  streams.reserve(kStreams);
  // One after the other: each waits for its answer.
  for (std::size_t i = 0; i < kStreams; ++i) {
    auto& s = streams.emplace_back(port_);
    ASSERT_TRUE(s.send(s.request("GET", "/events")));
    auto head = s.head();
    ASSERT_TRUE(head) << "stream " << i << " got no answer";
    ASSERT_EQ(head->status, 200);
  }
  EXPECT_EQ(host_->events().streams(), kStreams);

  auto one_more = raw();
  ASSERT_TRUE(one_more.send(one_more.request("GET", "/events")));
  // response() reads the full body by its Content-Length, so the refusal must be a finished answer
  // and not an open stream.
  auto refused = one_more.response();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 503);
  EXPECT_EQ(refused->body, R"({"error":"Too many event streams"})");

  // A command on a new connection must still answer while kMaxEventStreams streams are open.
  auto c = raw();
  ASSERT_TRUE(c.send(c.request("POST", "/invoke/read_object_properties", kCall)));
  auto r = c.response();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, kEchoed);
}

// A stream whose reader stalls is closed once its queue goes over the cap, and its connection
// ends; a stream that reads keeps getting every event.
TEST_F(HeadlessTest, ClosesAStreamWhoseReaderStalls) {
  // This stream reads only the answer head and never its events, so its data piles up in the
  // socket buffers and then in its queue.
  telvane::testing::RawHttp stalled(port_);
  ASSERT_TRUE(stalled.send(stalled.request("GET", "/events")));
  ASSERT_TRUE(stalled.head());

  std::atomic<std::size_t> received = 0;
  std::atomic<bool> done = false;
  std::thread reader([&] {
    auto c = client();
    std::string seen;
    c.Get("/events", [&](const char* data, std::size_t n) {
      seen.append(data, n);
      // Each block ending in a blank line is consumed; only blocks beginning with "event: " count
      // as events. Returning !done ends the request at the first chunk after done is set.
      for (std::size_t at; (at = seen.find("\n\n")) != std::string::npos; seen.erase(0, at + 2))
        if (seen.starts_with("event: ")) ++received;
      return !done;
    });
  });
  for (int i = 0; i < 5000 && host_->events().streams() < 2; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(host_->events().streams(), 2u);

  // Large events, so that the socket buffers fill and the stalled stream's queue grows; each
  // waits for the reader, whose queue so stays short.
  constexpr std::size_t kEventBytes = 64 * 1024;
  const Json payload = std::string(kEventBytes, 'x');
  // The stalled stream holds at most what the kernel buffers (the host's send buffer at its
  // largest, the reader's receive buffer), the event being written and its queue's cap: then
  // it must be gone, without waiting for httplib's write time-out.
  std::size_t wmem[3] = {};
  // The third value of tcp_wmem is the largest send buffer; if the file cannot be read, all three
  // stay 0.
  std::ifstream("/proc/sys/net/ipv4/tcp_wmem") >> wmem[0] >> wmem[1] >> wmem[2];
  int rcvbuf = 0;
  socklen_t length = sizeof rcvbuf;
  EXPECT_EQ(getsockopt(stalled.fd(), SOL_SOCKET, SO_RCVBUF, &rcvbuf, &length), 0);
  // Worked example: with a 4 MiB send maximum, a 128 KiB receive buffer and a 1 MiB cap, (4194304
  // + 131072 + 1048576) / 65536 = 82, plus 2 for the event being written and rounding, gives 84.
  const std::size_t most =
      (wmem[2] + static_cast<std::size_t>(rcvbuf) + telvane::headless::kMaxQueuedBytes) / kEventBytes + 2;
  std::size_t sent = 0;
  // Each emit waits up to about 10 s for the reader to count it, so the reading stream's queue
  // never grows while the stalled one's does; it returns whether the reader caught up.
  const auto emit_one = [&] {
    host_->emit("sim-tick", payload);
    ++sent;
    for (int i = 0; i < 10000 && received < sent; ++i) std::this_thread::sleep_for(1ms);
    return received == sent;
  };
  // The loop ends once the hub drops a stream, the reader falls behind, or more than `most` events
  // have gone out.
  while (sent <= most && host_->events().streams() == 2)
    if (!emit_one()) break;
  const bool dropped = host_->events().streams() == 1;
  EXPECT_TRUE(dropped) << "after " << sent << " events, at most " << most;
  if (dropped) {
    // Once dropped, the stalled connection itself must end: until_closed reads to end of file
    // within one read's time-out.
    EXPECT_TRUE(stalled.until_closed());
  }
  EXPECT_TRUE(emit_one());  // the reading stream is still open
  done = true;
  // One more event makes the reader's callback run again after done was set and return false, so
  // join can finish.
  host_->emit("sim-tick", payload);
  reader.join();
}

// The listening socket's queue is the system's largest, not httplib's 5: a burst of connections
// is not reset.
TEST_F(HeadlessTest, ListensWithTheSystemsBacklog) {
  // The server runs in this process, so its listening socket is among this process's own
  // descriptors: an accepting IPv4 socket bound to port_.
  int listening = -1;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    // Entries of /proc/self/fd are named by their descriptor numbers.
    const int fd = std::stoi(entry.path().filename().string());
    int accepting = 0;
    socklen_t length = sizeof accepting;
    sockaddr_in address{};
    socklen_t address_length = sizeof address;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &length) == 0 && accepting == 1 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &address_length) == 0 && address.sin_family == AF_INET &&
        ntohs(address.sin_port) == port_)
      listening = fd;
  }
  ASSERT_GE(listening, 0);
  tcp_info info{};
  socklen_t length = sizeof info;
  ASSERT_EQ(getsockopt(listening, IPPROTO_TCP, TCP_INFO, &info, &length), 0);
  // For a listening socket the kernel reports its backlog here.
  int system_max = SOMAXCONN;
  std::ifstream("/proc/sys/net/core/somaxconn") >> system_max;
  // If somaxconn cannot be read, system_max stays SOMAXCONN, and the expected value is the smaller
  // of the two.
  EXPECT_EQ(info.tcpi_sacked, static_cast<unsigned>(std::min(system_max, SOMAXCONN)));
}

// A server stopped before its accept loop ran used to wait in that loop for ever.
TEST(HeadlessServerStop, EndsRightAfterStart) {
  auto host = std::make_shared<telvane::headless::HeadlessHost>();
  // Twenty servers are started and destroyed at once, one after another; a stop that waited in the
  // accept loop would hang this test. The handler is empty because no request is ever made.
  for (int i = 0; i < 20; ++i) {
    telvane::headless::HeadlessServer server{telvane::page_files(), host, {}};
    ASSERT_TRUE(server.start(0));
  }
}

#ifdef TELVANE_HEADLESS_EXE
TEST(HeadlessProgram, PrintsItsAddressAndServesOnLoopback) {
  telvane::testing::HeadlessProcess program;
  // A port of 0 means no address line was read; first_line shows what the program printed instead.
  ASSERT_NE(program.port(), 0) << program.first_line();
  httplib::Client c("127.0.0.1", program.port());
  c.set_read_timeout(10, 0);
  auto page = c.Get("/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  auto unknown = c.Post("/invoke/no_such_command", "{}", "application/json");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 400);
  EXPECT_EQ(Json::parse(unknown->body), (Json{{"error", "Command no_such_command not found"}}));

  // stop sends SIGTERM and waits up to 5 s; the program must then end by exiting, not by a signal.
  const auto status = program.stop();
  ASSERT_TRUE(status) << "telvane-headless did not stop on SIGTERM";
  EXPECT_TRUE(WIFEXITED(*status));
}
#endif

namespace {

// zeta is set before alpha, in reverse alphabetical order, so a sorted answer would show alpha
// first and fail the test.
asio::awaitable<telvane::Reply> ordered_answer(telvane::CommandContext) {
  wv::Value v = wv::Value::object();
  v["zeta"] = 1;
  v["alpha"] = {{"object_type", "analogInput"}, {"object_instance", 1}};
  co_return telvane::ReplyValue(std::move(v));
}

}  // namespace

// Records reach the page with their keys in the order they were written, not sorted.
TEST(HeadlessAnswers, KeepTheKeyOrderTheyWereBuiltWith) {
  rt::Runtime runtime{2, 1};
  telvane::BodyRegistry bodies;
  // The body takes only its context, so the call is made with an empty JSON object.
  ASSERT_TRUE(bodies.add("inspect_device_cmd", &ordered_answer));
  auto host = std::make_shared<telvane::headless::HeadlessHost>();
  telvane::Dispatcher dispatcher{runtime, std::make_shared<telvane::AppState>(), bodies};
  telvane::headless::HeadlessServer server{telvane::page_files(), host, dispatcher.handler()};
  auto port = server.start(0);
  ASSERT_TRUE(port);
  httplib::Client c("127.0.0.1", *port);
  c.set_read_timeout(10, 0);
  auto r = c.Post("/invoke/inspect_device_cmd", "{}", "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, R"({"zeta":1,"alpha":{"object_type":"analogInput","object_instance":1}})");
}
