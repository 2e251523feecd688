// Interoperability with an independent BACnet stack (@bacnet-js/client under node), on
// loopback only: it as the device for our requests, and it as the client of our server-side
// decoders and encoders. Skipped when node or the peer's node_modules are missing.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "bacnet/apdu.hpp"
#include "bacnet/bvlc.hpp"
#include "bacnet/datagram.hpp"
#include "bacnet/npdu.hpp"
#include "bacnet/services/cov.hpp"
#include "bacnet/services/object_list.hpp"
#include "bacnet/services/read_property.hpp"
#include "bacnet/services/read_property_multiple.hpp"
#include "bacnet/services/who_is.hpp"
#include "bacnet/services/write_property.hpp"
#include "bacnet/udp_socket.hpp"

namespace bacnet {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Compile-time peer directory from TV_PEER_DIR; the child process changes into it, so the script
// name passed in `args` resolves relative to it, and peer_missing looks for the package beneath
// it.
const std::filesystem::path kPeerDir = TV_PEER_DIR;

// The node peer as a child process: stdin and stdout are pipes; killed by pid on destruction.
class Peer {
 public:
  // If either pipe fails, the constructor returns with no child and both descriptors at -1, so
  // line() returns nullopt at once and every wait_for fails without blocking.
  explicit Peer(const std::vector<std::string>& args) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    // Child branch: stdin is rewired to the read end of `in` and stdout to the write end of `out`.
    // The parent's ends are closed here so the child holds no copy of the write end of its own
    // stdin.
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      // _exit rather than exit, so the forked copy of the test binary never runs the parent's
      // atexit handlers or static destructors; 127 marks a failed chdir or exec.
      if (chdir(kPeerDir.c_str()) != 0) _exit(127);
      std::vector<char*> argv;
      // argv is "node", then each argument, then a terminating null pointer, as execvp requires;
      // execvp finds node through PATH.
      argv.push_back(const_cast<char*>("node"));
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execvp("node", argv.data());
      _exit(127);
    }
    // The parent closes the child's ends; without closing out[1], read() on stdout_ would never
    // return 0 after the child exits, because the parent would still hold a writer.
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  // stdin is closed before the signal, and waitpid blocks until the child has ended, so no zombie
  // outlives the Peer.
  ~Peer() {
    if (stdin_ >= 0) close(stdin_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (stdout_ >= 0) close(stdout_);
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  // The next line of output, or nullopt at end of output or after `wait`.
  std::optional<std::string> line(std::chrono::milliseconds wait) {
    // A complete line already in buffer_ is returned even after the deadline; only when none is
    // buffered does it poll. Example: buffer_ "READY\nWR" yields "READY" without the newline and
    // keeps "WR" for the next call.
    const auto deadline = Clock::now() + wait;
    while (true) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string l = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return l;
      }
      // Remaining time in milliseconds becomes the poll timeout. A poll timeout or error loops
      // back, and the next pass returns nullopt once this reaches zero.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0 || stdout_ < 0) return std::nullopt;
      pollfd p{stdout_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(stdout_, buf, sizeof buf);
      // Zero means the child closed its stdout, negative a read error. Either ends with nullopt,
      // and an unterminated last fragment in buffer_ is never returned.
      if (n <= 0) return std::nullopt;
      buffer_.append(buf, static_cast<std::size_t>(n));
    }
  }
  // Lines until one starts with `prefix` (returned), or nullopt.
  std::optional<std::string> wait_for(const std::string& prefix, std::chrono::milliseconds wait,
                                      std::vector<std::string>* seen = nullptr) {
    // Each line() call gets only the time left, so the whole search keeps to `wait`. `seen`
    // receives every line read, the matching one included, and rfind(prefix, 0) == 0 is a
    // starts-with test.
    const auto deadline = Clock::now() + wait;
    while (Clock::now() < deadline) {
      auto l = line(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
      if (!l) return std::nullopt;
      if (seen) seen->push_back(*l);
      if (l->rfind(prefix, 0) == 0) return l;
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  std::string buffer_;
};

// Why the peer cannot run here, in the words of the other peer tests; none when it can.
std::optional<std::string> peer_missing() {
  // Checks the installed package first, then asks the shell whether node is on PATH; either
  // message becomes the skip reason in SetUp.
  if (!std::filesystem::exists(kPeerDir / "node_modules" / "@bacnet-js" / "client"))
    return "@bacnet-js/client is not installed in " + kPeerDir.string() + " (npm ci there)";
  if (std::system("command -v node >/dev/null 2>&1") != 0) return "node is not installed";
  return std::nullopt;
}

// A socket on 127.0.0.1 whose receives wait at most 100 ms.
tv::TextResult<UdpSocket> open_loopback() {
  // Port 0 lets the kernel choose. The 100 ms receive timeout makes receive() return regularly,
  // which lets await and serve_for check their deadlines and the stop flag.
  auto socket = UdpSocket::bind(Endpoint::ipv4(0x7F000001, 0));
  if (!socket) return socket;
  if (auto r = socket->set_receive_timeout(100ms); !r) return tv::unexpected(std::move(r.error()));
  return socket;
}

// Binds an ephemeral loopback port, reads its number and releases it when `probe` is destroyed.
// Returns 0 when binding fails, which the callers treat as a failed setup.
std::uint16_t free_port() {
  auto probe = open_loopback();
  return probe ? probe->local_port() : 0;
}

// NPDU header first, then the APDU octets, all wrapped in a BVLC header with function `f`. A
// failed NPDU encoding is recorded as a test failure, but the frame is still built.
Bytes frame(const Npdu& npdu, const Bytes& apdu, BvlcFunction f = BvlcFunction::OriginalUnicastNpdu) {
  Bytes p;
  EXPECT_TRUE(encode_npdu(p, npdu));
  p.insert(p.end(), apdu.begin(), apdu.end());
  return *encode_bvlc(f, p);
}

// apdu.data is cleared and the service octets are copied into `data`, so an Answer refers only to
// storage it owns, never to await's local receive buffer.
struct Answer {
  Apdu apdu;   // header fields only
  Bytes data;  // the service data
};

// Receives until an APDU that `want` accepts arrives from `from`, within `wait`.
std::optional<Answer> await(UdpSocket& link, const Endpoint& from, const std::function<bool(const Apdu&)>& want,
                            std::chrono::milliseconds wait = 3000ms) {
  // Skips, without ending the wait, receive errors, timeouts (an empty result), datagrams from any
  // other endpoint, frames whose BVLC length is not exactly the datagram size, undecodable APDUs
  // and APDUs that `want` rejects.
  const auto deadline = Clock::now() + wait;
  std::array<std::uint8_t, 1500> buf{};
  while (Clock::now() < deadline) {
    auto r = link.receive(buf);
    if (!r || !*r || !((*r)->from == from)) continue;
    auto d = unwrap_datagram(ByteSpan(buf.data(), (*r)->size), BvlcLength::exact);
    if (!d) continue;
    auto apdu = decode_apdu(d->apdu);
    if (!apdu || !want(*apdu)) continue;
    Answer a{*apdu, Bytes(apdu->data.begin(), apdu->data.end())};
    a.apdu.data = {};
    return a;
  }
  return std::nullopt;
}

class Interop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto missing = peer_missing()) GTEST_SKIP() << *missing;
  }
};

TEST_F(Interop, OurRequestsAgainstItsDevice) {
  // The port is chosen here and handed to the peer, which binds it as its device port.
  const std::uint16_t port = free_port();
  ASSERT_NE(port, 0);
  Peer peer({"codec_interop.js", "device", std::to_string(port), "4321"});
  // Up to 10 s for node to load the library and report READY; the READY line is consumed here.
  ASSERT_TRUE(peer.wait_for("READY", 10s)) << "peer did not start";
  auto link = open_loopback();
  ASSERT_TRUE(link) << link.error();
  const Endpoint dev = Endpoint::ipv4(0x7F000001, port);
  // Invoke IDs start at 0 and rise by one per confirmed request; as a uint8_t, the counter would
  // wrap after 255.
  std::uint8_t invoke = 0;
  auto confirmed = [&](std::uint8_t service, const Bytes& request) -> std::optional<Answer> {
    Bytes apdu;
    const std::uint8_t id = invoke++;
    encode_confirmed_request(apdu, id, service, request);
    EXPECT_TRUE(link->send_to(dev, frame(npdu_expecting_reply(), apdu)));
    // Accepts any reply type (ack, error, reject or abort) carrying this request's invoke ID, but
    // never a request, so a request from the peer that happens to use the same ID is not taken for
    // an answer.
    return await(*link, dev, [&](const Apdu& a) {
      return a.type != PduType::ConfirmedRequest && a.type != PduType::UnconfirmedRequest && a.invoke_id == id;
    });
  };

  // Who-Is, sent to the device alone (no broadcast), answered by I-Am.
  Bytes who_is;
  // The limits 4000 to 5000 include the peer's instance 4321, so the peer is expected to answer.
  encode_unconfirmed_request(who_is, unconfirmed_service::who_is, *encode_who_is({4000, 5000}));
  // Marked as a broadcast at both the BVLC and NPDU layers, yet sent to the device's unicast
  // endpoint.
  ASSERT_TRUE(link->send_to(dev, frame(npdu_global_broadcast(), who_is, BvlcFunction::OriginalBroadcastNpdu)));
  auto iam = await(*link, dev, [](const Apdu& a) {
    return a.type == PduType::UnconfirmedRequest && a.service_choice == unconfirmed_service::i_am;
  });
  ASSERT_TRUE(iam);
  auto i = decode_i_am(iam->data);
  ASSERT_TRUE(i) << i.error().message;
  // The instance 4321 is the one passed to the peer on its command line.
  EXPECT_EQ(i->device, (ObjectId{8, 4321}));
  EXPECT_EQ(i->vendor_id, 260);
  EXPECT_EQ(i->segmentation, Segmentation::None);

  // ReadProperty of the device's name.
  auto rp = confirmed(confirmed_service::read_property, *encode_read_property_request({{8, 4321}, 77, {}}));
  ASSERT_TRUE(rp);
  ASSERT_EQ(rp->apdu.type, PduType::ComplexAck);
  auto rpa = decode_read_property_ack(rp->data);
  ASSERT_TRUE(rpa) << rpa.error().message;
  EXPECT_EQ(rpa->values, std::vector<Value>{std::string("codec-peer")});

  // ReadPropertyMultiple with a property the device does not have.
  const ReadAccessSpecification spec{{0, 1}, {{85, {}}, {77, {}}, {117, {}}, {111, {}}, {45, {}}}};
  auto rpm = confirmed(confirmed_service::read_property_multiple, *encode_read_property_multiple_request({&spec, 1}));
  ASSERT_TRUE(rpm);
  auto results = decode_read_property_multiple_ack(rpm->data);
  ASSERT_TRUE(results) << results.error().message;
  ASSERT_EQ(results->size(), 1u);
  const auto& props = (*results)[0].results;
  ASSERT_EQ(props.size(), 5u);
  EXPECT_EQ(std::get<std::vector<Value>>(props[0].result), std::vector<Value>{21.5f});
  EXPECT_EQ(std::get<std::vector<Value>>(props[1].result), std::vector<Value>{std::string("Zone temp")});
  EXPECT_EQ(std::get<std::vector<Value>>(props[2].result), std::vector<Value>{Enumerated{62}});
  const std::vector<Value> flags = {BitString{{false, true, false, false}}};
  EXPECT_EQ(std::get<std::vector<Value>>(props[3].result), flags);
  EXPECT_EQ(std::get<ErrorInfo>(props[4].result), (ErrorInfo{2, 32}));

  // WriteProperty with priority, then read back.
  auto wp =
      confirmed(confirmed_service::write_property, *encode_write_property_request({{2, 1}, 85, {}, {Value{42.5f}}, 8}));
  ASSERT_TRUE(wp);
  EXPECT_EQ(wp->apdu.type, PduType::SimpleAck);
  // The peer prints each write it receives as a line starting with WRITE. Earlier lines are
  // skipped, and the text is searched for the priority and the value.
  auto written = peer.wait_for("WRITE", 3s);
  ASSERT_TRUE(written);
  EXPECT_NE(written->find("\"priority\":8"), std::string::npos) << *written;
  EXPECT_NE(written->find("42.5"), std::string::npos) << *written;
  auto back = confirmed(confirmed_service::read_property, *encode_read_property_request({{2, 1}, 85, {}}));
  ASSERT_TRUE(back);
  EXPECT_EQ(decode_read_property_ack(back->data)->values, std::vector<Value>{42.5f});

  // Object_List, read element by element and whole.
  auto whole = confirmed(confirmed_service::read_property, *encode_read_property_request({{8, 4321}, 76, {}}));
  ASSERT_TRUE(whole);
  auto ids = decode_object_list_rp_ack(whole->data);
  ASSERT_TRUE(ids) << ids.error().message;
  EXPECT_EQ(*ids, (std::vector<ObjectId>{{8, 4321}, {0, 1}, {2, 1}}));
  auto via_rpm = confirmed(confirmed_service::read_property_multiple, *encode_object_list_request(4321));
  ASSERT_TRUE(via_rpm);
  EXPECT_EQ(*decode_object_list_rpm_ack(via_rpm->data), *ids);

  // SubscribeCOV, answered by Simple-ACK and followed by an unconfirmed notification.
  auto sub = confirmed(confirmed_service::subscribe_cov, *encode_subscribe_cov_request({77, {0, 1}, false, 120}));
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->apdu.type, PduType::SimpleAck);
  // The notification is awaited on its own, because confirmed() accepts only replies that carry
  // the request's invoke ID.
  auto note = await(*link, dev, [](const Apdu& a) {
    return a.type == PduType::UnconfirmedRequest &&
           a.service_choice == unconfirmed_service::unconfirmed_cov_notification;
  });
  ASSERT_TRUE(note);
  auto cov = decode_cov_notification(note->data);
  ASSERT_TRUE(cov) << cov.error().message;
  // The subscriber process ID is the 77 sent in the subscription.
  EXPECT_EQ(cov->subscriber_process_id, 77u);
  EXPECT_EQ(cov->initiating_device, (ObjectId{8, 4321}));
  EXPECT_EQ(cov->monitored_object, (ObjectId{0, 1}));
  ASSERT_EQ(cov->values.size(), 2u);
  EXPECT_EQ(cov->values[0].property, 85u);
  EXPECT_EQ(cov->values[0].values, std::vector<Value>{21.5f});
  const std::vector<Value> clear = {BitString{{false, false, false, false}}};
  EXPECT_EQ(cov->values[1].values, clear);
}

// Our server side: decoders of the requests, encoders of the answers.
struct Server {
  // Takes ownership of the bound socket; the test reads the port back from `link`.
  explicit Server(UdpSocket l) : link(std::move(l)) {}
  UdpSocket link;
  // Guards `writes` and `subscriptions`, which the serving thread appends to while the test thread
  // may read them before that thread has been joined.
  std::mutex mutex;
  std::vector<DecodedWriteProperty> writes;
  std::vector<SubscribeCovRequest> subscriptions;
  // Atomic because the test thread sets it in Join's destructor while serve_for reads it on the
  // serving thread.
  std::atomic<bool> stop{false};

  // Runs until `stop` is set or `limit` passes; the 100 ms receive timeout bounds how long a stop
  // request waits. Datagrams that get no answer are dropped, and the result of send_to is ignored.
  void serve_for(std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    std::array<std::uint8_t, 1500> buf{};
    while (!stop && Clock::now() < deadline) {
      auto r = link.receive(buf);
      if (!r || !*r) continue;
      const ByteSpan d(buf.data(), (*r)->size);
      if (auto answer = handle(d)) (void)link.send_to((*r)->from, *answer);
    }
  }

  std::optional<Bytes> handle(ByteSpan d) {
    // Uses BvlcLength::at_most, unlike the exact check in await.
    auto datagram = unwrap_datagram(d, BvlcLength::at_most);
    if (!datagram) return std::nullopt;
    auto a = decode_apdu(datagram->apdu);
    if (!a) return std::nullopt;
    Bytes apdu;
    // decode_who_is only has to succeed: its limits are not compared, so every well-formed Who-Is
    // gets the same I-Am.
    if (a->type == PduType::UnconfirmedRequest && a->service_choice == unconfirmed_service::who_is) {
      if (!decode_who_is(a->data)) return std::nullopt;
      encode_unconfirmed_request(apdu, unconfirmed_service::i_am,
                                 *encode_i_am({{8, 4321}, 1476, Segmentation::None, 0}));
    } else if (a->type != PduType::ConfirmedRequest) {
      return std::nullopt;
    } else if (a->service_choice == confirmed_service::read_property) {
      auto q = decode_read_property_request(a->data);
      if (!q) return std::nullopt;
      // Only property 85 of {0, 1} is readable; every other object or property gets error class 1,
      // code 31, which the peer's unknownObject case is expected to report.
      if (q->object == ObjectId{0, 1} && q->property == 85) {
        encode_complex_ack(apdu, a->invoke_id, a->service_choice,
                           *encode_read_property_ack({q->object, 85, {}, {21.5f}}));
      } else {
        encode_error(apdu, a->invoke_id, a->service_choice, 1, 31);
      }
    } else if (a->service_choice == confirmed_service::read_property_multiple) {
      auto specs = decode_read_property_multiple_request(a->data);
      if (!specs) return std::nullopt;
      std::vector<ReadAccessResult> results;
      // Each requested property gets either a fixed value (77 or 85) or a per-property error 2/32,
      // whatever the object. The ack is always sent, never a whole-request error.
      for (const auto& s : *specs) {
        ReadAccessResult res{s.object, {}};
        for (const auto& p : s.properties) {
          if (p.property == 77)
            res.results.push_back({77, {}, std::vector<Value>{std::string("Zone")}});
          else if (p.property == 85)
            res.results.push_back({85, {}, std::vector<Value>{21.5f}});
          else
            res.results.push_back({p.property, {}, ErrorInfo{2, 32}});
        }
        results.push_back(std::move(res));
      }
      encode_complex_ack(apdu, a->invoke_id, a->service_choice, *encode_read_property_multiple_ack(results));
    } else if (a->service_choice == confirmed_service::write_property) {
      // Writes are only recorded, not applied, so later reads still return 21.5.
      auto q = decode_write_property_request(a->data);
      if (!q) return std::nullopt;
      std::lock_guard lock(mutex);
      writes.push_back(*q);
      encode_simple_ack(apdu, a->invoke_id, a->service_choice);
    } else if (a->service_choice == confirmed_service::subscribe_cov) {
      auto q = decode_subscribe_cov_request(a->data);
      if (!q) return std::nullopt;
      std::lock_guard lock(mutex);
      subscriptions.push_back(*q);
      encode_simple_ack(apdu, a->invoke_id, a->service_choice);
    } else {
      // Every other confirmed service gets Reject reason 9; the peer's readRange case depends on
      // this branch.
      encode_reject(apdu, a->invoke_id, 9);
    }
    // Answers carry a default NPDU and the unicast BVLC function.
    return frame(Npdu{}, apdu);
  }
};

TEST_F(Interop, ItsRequestsAgainstOurServerSide) {
  auto link = open_loopback();
  ASSERT_TRUE(link) << link.error();
  Server server(std::move(*link));
  const std::uint16_t port = server.link.local_port();
  // The 25 s serving limit matches the time the test waits for the peer below.
  std::thread serving([&] { server.serve_for(25s); });
  // On every exit from the test body, ASSERT returns included, Join stops the server and joins the
  // thread, so the std::thread is never destroyed while still joinable, which would call
  // std::terminate.
  struct Join {
    Server& s;
    std::thread& t;
    ~Join() {
      s.stop = true;
      t.join();
    }
  } join{server, serving};

  // The peer runs as the client: first a port of its own, then our server's port.
  Peer peer({"codec_interop.js", "client", std::to_string(free_port()), std::to_string(port)});
  std::vector<std::string> lines;
  // Every line up to and including DONE is kept for the checks below.
  ASSERT_TRUE(peer.wait_for("DONE", 25s, &lines)) << "peer did not finish";
  // Finds the first line starting with "RESULT name " or "FAIL name "; the trailing space stops
  // "readProperty" from matching "readPropertyMultiple" lines. With no such line it returns
  // "missing name", which fails every check on it.
  auto result = [&](const std::string& name) {
    for (const auto& l : lines)
      if (l.rfind("RESULT " + name + " ", 0) == 0 || l.rfind("FAIL " + name + " ", 0) == 0) return l;
    return std::string("missing " + name);
  };
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  // Attaches the whole peer output to each failure reported after this point.
  SCOPED_TRACE("peer output:\n" + all);
  EXPECT_NE(result("iAm").find("\"deviceId\":4321"), std::string::npos) << result("iAm");
  EXPECT_EQ(result("readProperty"), "RESULT readProperty [{\"type\":4,\"value\":21.5}]");
  const auto rpm = result("readPropertyMultiple");
  EXPECT_NE(rpm.find("\"id\":77,\"value\":[{\"type\":7,\"value\":\"Zone\"}]"), std::string::npos) << rpm;
  EXPECT_NE(rpm.find("\"id\":85,\"value\":[{\"type\":4,\"value\":21.5}]"), std::string::npos) << rpm;
  EXPECT_EQ(result("writeProperty"), "RESULT writeProperty \"ok\"");
  EXPECT_EQ(result("subscribeCov"), "RESULT subscribeCov \"ok\"");
  // unknownObject must fail, and with the class and code sent by our ReadProperty error branch.
  EXPECT_EQ(result("unknownObject").rfind("FAIL unknownObject", 0), 0u) << result("unknownObject");
  EXPECT_NE(result("unknownObject").find("Class:1 - Code:31"), std::string::npos) << result("unknownObject");
  // Our Reject (unrecognized-service); the peer reports every refusal with its abort wording.
  EXPECT_EQ(result("readRange").rfind("FAIL readRange", 0), 0u) << result("readRange");
  EXPECT_NE(result("readRange").find("Reason:9"), std::string::npos) << result("readRange");

  // Locked because the serving thread is still running until Join's destructor.
  std::lock_guard lock(server.mutex);
  ASSERT_EQ(server.writes.size(), 1u);
  EXPECT_EQ(server.writes[0].object, (ObjectId{2, 1}));
  EXPECT_EQ(server.writes[0].property, 85u);
  // value_data holds the value's raw encoded octets, compared as sent.
  EXPECT_EQ(server.writes[0].value_data, (Bytes{0x44, 0x42, 0x2A, 0x00, 0x00}));
  EXPECT_EQ(server.writes[0].priority, 8u);
  ASSERT_EQ(server.subscriptions.size(), 1u);
  EXPECT_EQ(server.subscriptions[0], (SubscribeCovRequest{7, {0, 1}, false, 300}));
}

}  // namespace
}  // namespace bacnet
