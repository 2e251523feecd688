/*
 * Tests send_confirmed, which sends one confirmed request to a fake device on loopback and waits
 * under a deadline for its answer. A Row supplies the invoke-id counter, message prefixes and
 * which answers end the exchange; a request takes its invoke id either from that counter or from
 * the caller. The tests check which incoming datagrams are taken as the answer and which are
 * passed over, that Error, Reject and Abort end the wait at once, and that segmented answers are
 * acknowledged and reassembled. FakeDevice handlers play the device, sending crafted datagrams
 * back to the request's source.
 */
#include "exchange/exchange.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "alarms/alarm_exchange.hpp"
#include "client/client_exchange.hpp"
#include "discovery/rpm.hpp"
#include "fake_device.hpp"

namespace {

using namespace std::chrono_literals;
using bacnet::Bytes;
using pq_bacnet::ProtocolError;
using pq_bacnet::testing::FakeDevice;
using pq_bacnet::testing::Incoming;
namespace ex = pq_bacnet::exchange;
namespace pt = pq_bacnet::testing;

// Service choice used as ReadProperty throughout.
constexpr std::uint8_t kReadProperty = 12;
using pq_bacnet::client::kClientRow;
using pq_bacnet::discovery::kDiscoveryRow;

// A row as another module defines it: its own counter, 6 s, its own receive time-out.
ex::InvokeCounter OTHER_INVOKE_ID{200};
// kOtherRow points at OTHER_INVOKE_ID, so assigning the counter sets the next id this row uses.
const ex::Row kOtherRow{&OTHER_INVOKE_ID, 6000ms, 6000ms, true, "Other send: ", "Other recv: ", "Other timeout for "};

// Binds an IPv4 socket on any free port; send_confirmed must leave this receive time-out as it
// found it.
bacnet::UdpSocket client_socket(std::chrono::milliseconds receive_timeout = 100ms) {
  auto s = bacnet::UdpSocket::bind_any_ipv4(0);
  EXPECT_TRUE(s.has_value());
  EXPECT_TRUE(s->set_receive_timeout(receive_timeout).has_value());
  return std::move(*s);
}

// Answers every request with a Complex-ACK whose data is the request's invoke id.
void echo_id(FakeDevice& d, const Incoming& in) {
  if (!pt::is_request(in)) return;
  const auto a = *in.apdu();
  // The invoke id comes back as the one-octet answer, so the caller can read which id its row
  // used.
  d.send(in.from, pt::complex_ack(a.invoke_id, a.service_choice, Bytes{a.invoke_id}));
}

// Service data of the request; it follows the service choice in the frame unchanged.
const Bytes kRequest = {0x0C, 0x02, 0x00, 0x00, 0x64, 0x19, 0x4B};

ex::Request read_request(std::chrono::milliseconds deadline = 2000ms) {
  // No invoke id of its own, so the row's counter picks one; the deadline bounds the whole wait.
  return ex::Request{kReadProperty, kRequest, std::nullopt, deadline};
}

// Runs under ctest in a process of its own, so the counters are fresh.
TEST(Exchange, CountersStartAtTheirFirstValues) { EXPECT_EQ(pq_bacnet::client::NEXT_INVOKE_ID.load(), 0); }

TEST(Exchange, RequestFrameOfSeventeenBytes) {
  // Ten header octets up to the service choice, then the seven of kRequest; octets 2 and 3 hold
  // the length 0x0011 = 17, octet 8 the invoke id 7 and octet 9 the service 12.
  const auto frame = ex::build_request_frame(7, kReadProperty, kRequest);
  ASSERT_TRUE(frame.has_value());
  const Bytes expected = {0x81, 0x0A, 0x00, 0x11, 0x01, 0x04, 0x02, 0x05, 0x07,
                          0x0C, 0x0C, 0x02, 0x00, 0x00, 0x64, 0x19, 0x4B};
  EXPECT_EQ(*frame, expected);
}

TEST(Exchange, EachRowKeepsItsOwnWrappingCounter) {
  FakeDevice device(echo_id);
  auto socket = client_socket();
  // Starting both counters near the top shows the wrap from 255 to 0 and that the two rows do not
  // share a counter.
  pq_bacnet::client::NEXT_INVOKE_ID = 255;
  OTHER_INVOKE_ID = 254;
  std::vector<std::uint8_t> client_ids, other_ids;
  for (int i = 0; i < 3; ++i) {
    auto a = ex::send_confirmed(kOtherRow, socket, device.endpoint(), read_request());
    ASSERT_TRUE(a.has_value()) << a.error().display();
    other_ids.push_back(a->at(0));
  }
  for (int i = 0; i < 2; ++i) {
    auto a = ex::send_confirmed(kClientRow, socket, device.endpoint(), read_request());
    ASSERT_TRUE(a.has_value()) << a.error().display();
    client_ids.push_back(a->at(0));
  }
  // The other row gives 254, 255, then wraps to 0; the client row, set to 255, still gives 255
  // then 0.
  EXPECT_EQ(other_ids, (std::vector<std::uint8_t>{254, 255, 0}));
  EXPECT_EQ(client_ids, (std::vector<std::uint8_t>{255, 0}));
  // The device saw exactly the frames of the request with those ids.
  const auto seen = device.received();
  ASSERT_EQ(seen.size(), 5u);
  // The first request carried id 254 in an otherwise unchanged frame.
  EXPECT_EQ(seen[0].datagram, *ex::build_request_frame(254, kReadProperty, kRequest));
}

TEST(Exchange, CallerGivesTheInvokeIdForDiscoveryRow) {
  FakeDevice device(echo_id);
  auto socket = client_socket();
  // The discovery row takes the caller's invoke id 3 and gets no deadline here.
  auto a = ex::send_confirmed(kDiscoveryRow, socket, device.endpoint(),
                              ex::Request{kReadProperty, kRequest, std::uint8_t{3}, std::nullopt});
  ASSERT_TRUE(a.has_value()) << a.error().display();
  EXPECT_EQ(*a, Bytes{3});
}

// Writes `length` big-endian into octets 2 and 3, the length field, leaving the datagram's real
// size unchanged.
Bytes with_bvlc_length(Bytes frame, std::size_t length) {
  frame[2] = static_cast<std::uint8_t>(length >> 8);
  frame[3] = static_cast<std::uint8_t>(length & 0xFF);
  return frame;
}

TEST(Exchange, ForeignAndMalformedDatagramsAreIgnored) {
  // A second loopback socket, so one answer comes from a source other than the device.
  auto other_port = bacnet::UdpSocket::bind(pt::loopback(0));
  ASSERT_TRUE(other_port.has_value());
  FakeDevice device([&](FakeDevice& d, const Incoming& in) {
    if (!pt::is_request(in)) return;
    const auto id = in.apdu()->invoke_id;
    const auto ack = [&](std::uint8_t payload) { return pt::complex_ack(id, kReadProperty, Bytes{payload}); };
    // Every datagram before the last is close to a valid answer and must be passed over, starting
    // with one for the next invoke id.
    d.send(in.from, pt::complex_ack(static_cast<std::uint8_t>(id + 1), kReadProperty, Bytes{0xA1}));
    (void)other_port->send_to(in.from, ack(0xA2));
    // The length field claims one octet more, then one less, than the datagram holds.
    d.send(in.from, with_bvlc_length(ack(0xA3), ack(0xA3).size() + 1));
    d.send(in.from, with_bvlc_length(ack(0xA4), ack(0xA4).size() - 1));
    Bytes wrong_type = ack(0xA5);
    // A first octet other than 0x81.
    wrong_type[0] = 0x82;
    d.send(in.from, wrong_type);
    Bytes no_npdu_function = ack(0xA6);
    no_npdu_function[1] = 0x03;  // Read-Broadcast-Distribution-Table-Ack carries no NPDU
    d.send(in.from, no_npdu_function);
    // A three-octet fragment, too short to hold the length field.
    d.send(in.from, Bytes{0x81, 0x0A, 0x00});
    // An Error for another invoke id is stray, not a refusal of this request.
    d.send(in.from, pt::error_pdu(static_cast<std::uint8_t>(id + 1), kReadProperty, 2, 32));
    // Only this answer matches, so its payload 0xAA is the result.
    d.send(in.from, ack(0xAA));
  });
  auto socket = client_socket();
  auto a = ex::send_confirmed(kClientRow, socket, device.endpoint(), read_request());
  ASSERT_TRUE(a.has_value()) << a.error().display();
  EXPECT_EQ(*a, Bytes{0xAA});
}

// A datagram longer than the receive buffer whose first 1,500 octets read as the answer (BVLC
// length 1,500) is no answer: the whole answer that follows is taken.
TEST(Exchange, OversizeDatagramIsNotTakenCutShort) {
  FakeDevice device([](FakeDevice& d, const Incoming& in) {
    if (!pt::is_request(in)) return;
    const auto id = in.apdu()->invoke_id;
    // 1,491 payload octets plus the nine of the Complex-ACK header make exactly 1,500, so the
    // length field says 1,500.
    Bytes oversize = pt::complex_ack(id, kReadProperty, Bytes(1500 - 9, 0x07));
    ASSERT_EQ(oversize.size(), 1500u);
    // 65,507 is the largest UDP payload over IPv4; the octets past 1,500 make the datagram larger
    // than its length field says.
    oversize.resize(65507, 0x07);
    d.send(in.from, oversize);
    // The real answer follows; getting 0xAA shows the oversize datagram was dropped whole.
    d.send(in.from, pt::complex_ack(id, kReadProperty, Bytes{0xAA}));
  });
  auto socket = client_socket();
  auto a = ex::send_confirmed(kClientRow, socket, device.endpoint(), read_request());
  ASSERT_TRUE(a.has_value()) << a.error().display();
  EXPECT_EQ(*a, Bytes{0xAA}) << a->size() << " octets";
}

// An acknowledgement or Error with the request's invoke id but another service choice is stray:
// the wait goes on for the answer of the request's own service, within the same deadline.
TEST(Exchange, AnswersOfAnotherServiceAreIgnored) {
  constexpr std::uint8_t kWriteProperty = 15, kReadPropertyMultiple = 14, kGetAlarmSummary = 3, kReadRange = 26;
  using Answer = std::function<Bytes(std::uint8_t id)>;
  struct Case {
    std::string name;
    std::uint8_t service;
    std::vector<Answer> answers;
    std::optional<Bytes> taken;  // none: the exchange times out
  };
  // Answers with the request's invoke id but another service's choice.
  const Answer foreign_complex = [](std::uint8_t id) { return pt::complex_ack(id, kGetAlarmSummary, Bytes{0xF0}); };
  const Answer foreign_simple = [](std::uint8_t id) { return pt::simple_ack(id, kWriteProperty); };
  const Answer foreign_error = [](std::uint8_t id) { return pt::error_pdu(id, kReadRange, 2, 32); };
  // A first segment with more to follow, for another service.
  const Answer foreign_first_segment = [](std::uint8_t id) {
    return pt::complex_ack(id, kReadRange, Bytes{0xF1}, bacnet::SegmentInfo{0, 2, true});
  };
  // Each case sends its answers in order; the first whose service matches ends the wait, a write's
  // Simple-ACK giving an empty answer.
  const std::vector<Case> cases = {
      {"write: foreign Complex-ACK, then its Simple-ACK",
       kWriteProperty,
       {foreign_complex, [](std::uint8_t id) { return pt::simple_ack(id, kWriteProperty); }},
       Bytes{}},
      {"write: foreign Complex-ACK only", kWriteProperty, {foreign_complex}, std::nullopt},
      {"read: foreign Simple-ACK and Error, then its Complex-ACK",
       kReadProperty,
       {foreign_simple, foreign_error, [](std::uint8_t id) { return pt::complex_ack(id, kReadProperty, Bytes{0xAA}); }},
       Bytes{0xAA}},
      {"read: foreign Simple-ACK and Error only", kReadProperty, {foreign_simple, foreign_error}, std::nullopt},
      {"read: a foreign first segment does not start the reassembly",
       kReadPropertyMultiple,
       {foreign_first_segment, [](std::uint8_t id) { return pt::complex_ack(id, kReadPropertyMultiple, Bytes{0xAB}); }},
       Bytes{0xAB}},
  };
  for (const auto& c : cases) {
    FakeDevice device([&](FakeDevice& d, const Incoming& in) {
      if (!pt::is_request(in)) return;
      for (const auto& answer : c.answers) d.send(in.from, answer(in.apdu()->invoke_id));
    });
    auto socket = client_socket(50ms);
    // Cases with no matching answer must end as a Timeout within the 600 ms deadline.
    auto a = ex::send_confirmed(kClientRow, socket, device.endpoint(), ex::Request{c.service, kRequest, {}, 600ms});
    if (c.taken) {
      ASSERT_TRUE(a.has_value()) << c.name << ": " << a.error().display();
      EXPECT_EQ(*a, *c.taken) << c.name;
    } else {
      ASSERT_FALSE(a.has_value()) << c.name;
      EXPECT_EQ(a.error().kind(), ProtocolError::Kind::Timeout) << c.name << ": " << a.error().display();
    }
  }
}

// WriteProperty and AcknowledgeAlarm answer with a Simple-ACK alone: a Complex-ACK naming either,
// whole or a first segment, is a malformed answer and is passed over like a stray one, on every
// row; a reading service of the same row still takes its Complex-ACK.
TEST(Exchange, ComplexAckOfAServiceThatAnswersWithASimpleAckIsIgnored) {
  // Services 0 and 15 answer with a Simple-ACK only; service 3 on the same alarm row still takes a
  // Complex-ACK.
  constexpr std::uint8_t kWriteProperty = 15, kAcknowledgeAlarm = 0, kGetAlarmSummary = 3;
  using Answer = std::function<Bytes(std::uint8_t id, std::uint8_t service)>;
  // Each answer echoes the request's own invoke id and service choice, so only the kind of PDU is
  // wrong.
  const Answer complex = [](std::uint8_t id, std::uint8_t service) {
    return pt::complex_ack(id, service, Bytes{0xC0});
  };
  const Answer first_segment = [](std::uint8_t id, std::uint8_t service) {
    return pt::complex_ack(id, service, Bytes{0xC1}, bacnet::SegmentInfo{0, 2, true});
  };
  const Answer simple = [](std::uint8_t id, std::uint8_t service) { return pt::simple_ack(id, service); };
  struct Case {
    std::string name;
    const ex::Row* row;
    std::uint8_t service;
    std::vector<Answer> answers;
    std::optional<Bytes> taken;  // none: the exchange times out
  };
  // A Complex-ACK or first segment alone leaves the exchange to time out; a Simple-ACK after it is
  // taken as an empty answer.
  const std::vector<Case> cases = {
      {"write: its Complex-ACK only", &kClientRow, kWriteProperty, {complex}, std::nullopt},
      {"write: its Complex-ACK, then its Simple-ACK", &kClientRow, kWriteProperty, {complex, simple}, Bytes{}},
      {"write: a first segment, then its Simple-ACK", &kClientRow, kWriteProperty, {first_segment, simple}, Bytes{}},
      {"acknowledge: its Complex-ACK only", &pq_bacnet::alarm::kAlarmRow, kAcknowledgeAlarm, {complex}, std::nullopt},
      {"acknowledge: its Complex-ACK, then its Simple-ACK",
       &pq_bacnet::alarm::kAlarmRow,
       kAcknowledgeAlarm,
       {complex, simple},
       Bytes{}},
      {"alarm summary on the same row: its Complex-ACK",
       &pq_bacnet::alarm::kAlarmRow,
       kGetAlarmSummary,
       {complex},
       Bytes{0xC0}},
  };
  for (const auto& c : cases) {
    FakeDevice device([&](FakeDevice& d, const Incoming& in) {
      if (!pt::is_request(in)) return;
      for (const auto& answer : c.answers) d.send(in.from, answer(in.apdu()->invoke_id, in.apdu()->service_choice));
    });
    auto socket = client_socket(50ms);
    auto a = ex::send_confirmed(*c.row, socket, device.endpoint(), ex::Request{c.service, kRequest, {}, 600ms});
    if (c.taken) {
      ASSERT_TRUE(a.has_value()) << c.name << ": " << a.error().display();
      EXPECT_EQ(*a, *c.taken) << c.name;
    } else {
      ASSERT_FALSE(a.has_value()) << c.name << ": taken as " << a->size() << " octets";
      EXPECT_EQ(a.error().kind(), ProtocolError::Kind::Timeout) << c.name << ": " << a.error().display();
    }
    // No Segment-ACK: the first segment started nothing.
    EXPECT_EQ(device.received().size(), 1u) << c.name;
  }
}

// FakeDevice with no handler stays silent.
TEST(Exchange, SilentDeviceTimesOutAtTheDeadline) {
  FakeDevice device(nullptr);
  // A 100 ms receive time-out against a 300 ms deadline: ending at the first empty receive would
  // fail the elapsed check below.
  auto socket = client_socket(100ms);
  const auto start = std::chrono::steady_clock::now();
  auto a = ex::send_confirmed(kClientRow, socket, device.endpoint(), read_request(300ms));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(a.has_value());
  EXPECT_EQ(a.error().kind(), ProtocolError::Kind::Timeout);
  EXPECT_EQ(a.error().display(),
            "Timeout: BACnet confirmed request timeout for 127.0.0.1:" + std::to_string(device.port()));
  // At least the deadline, and well under the 3 s bound that catches a stalled wait.
  EXPECT_GE(elapsed, 300ms);
  EXPECT_LT(elapsed, 3s);
  EXPECT_EQ(device.received().size(), 1u);  // sent once, never repeated
}

// A datagram that is no answer and comes late must not carry the next wait past the deadline
// (with a receive time-out as long as the deadline, it used to add almost a whole time-out).
TEST(Exchange, LateDatagramDoesNotStretchTheDeadline) {
  // Answers once, after 1.5 s, with the wrong invoke id.
  FakeDevice device([](FakeDevice& d, const Incoming& in) {
    if (!pt::is_request(in)) return;
    std::this_thread::sleep_for(1500ms);
    d.send(in.from, pt::complex_ack(static_cast<std::uint8_t>(in.apdu()->invoke_id + 1), kReadProperty, Bytes{1}));
  });
  auto socket = client_socket(2000ms);
  const auto start = std::chrono::steady_clock::now();
  // Deadline and receive time-out are both 2 s, so after the stray datagram at 1.5 s only about
  // 0.5 s may remain for the next receive.
  auto a = ex::send_confirmed(kClientRow, socket, device.endpoint(), read_request(2000ms));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(a.has_value());
  EXPECT_EQ(a.error().kind(), ProtocolError::Kind::Timeout);
  EXPECT_GE(elapsed, 2000ms);
  EXPECT_LT(elapsed, 3000ms);                   // without the cut: 1.5 s + 2 s
  EXPECT_EQ(socket.receive_timeout(), 2000ms);  // the caller's time-out is back
}

// A Simple-ACK to ReadProperty: the client row takes it as an empty answer, while the discovery
// row passes it over and reaches its 300 ms deadline.
TEST(Exchange, SimpleAckEndsOnlyRowsThatAcceptIt) {
  FakeDevice device([](FakeDevice& d, const Incoming& in) {
    if (pt::is_request(in)) d.send(in.from, pt::simple_ack(in.apdu()->invoke_id, in.apdu()->service_choice));
  });
  auto socket = client_socket(50ms);
  auto client = ex::send_confirmed(kClientRow, socket, device.endpoint(), read_request());
  ASSERT_TRUE(client.has_value()) << client.error().display();
  EXPECT_TRUE(client->empty());
  auto discovery = ex::send_confirmed(kDiscoveryRow, socket, device.endpoint(),
                                      ex::Request{kReadProperty, kRequest, std::uint8_t{2}, 300ms});
  ASSERT_FALSE(discovery.has_value());
  EXPECT_EQ(discovery.error().kind(), ProtocolError::Kind::Timeout);
}

TEST(Exchange, RefusalsFromTheDeviceEndTheExchangeAtOnce) {
  struct Case {
    std::function<Bytes(std::uint8_t id)> answer;
    std::uint8_t service;
    ProtocolError::Kind kind;
    std::string text;  // after "BACnet ... from 127.0.0.1:port"
  };
  // The error kind follows the request's service, WriteFailed for 15 and ReadFailed for 12 and 14;
  // codes are named beside their numbers, "unknown" where no name exists.
  const std::vector<Case> cases = {
      {[](std::uint8_t id) { return pt::error_pdu(id, 12, 2, 32); }, 12, ProtocolError::Kind::ReadFailed,
       "Error from {}: class property (2), code unknown-property (32)"},
      {[](std::uint8_t id) { return pt::error_pdu(id, 15, 2, 40); }, 15, ProtocolError::Kind::WriteFailed,
       "Error from {}: class property (2), code write-access-denied (40)"},
      {[](std::uint8_t id) { return pt::reject_pdu(id, 9); }, 12, ProtocolError::Kind::ReadFailed,
       "Reject from {}: reason unrecognized-service (9)"},
      {[](std::uint8_t id) { return pt::abort_pdu(id, 4); }, 14, ProtocolError::Kind::ReadFailed,
       "Abort from {}: reason segmentation-not-supported (4)"},
      {[](std::uint8_t id) { return pt::reject_pdu(id, 200); }, 12, ProtocolError::Kind::ReadFailed,
       "Reject from {}: reason unknown (200)"},
  };
  for (const auto& c : cases) {
    FakeDevice device([&](FakeDevice& d, const Incoming& in) {
      if (pt::is_request(in)) d.send(in.from, c.answer(in.apdu()->invoke_id));
    });
    auto socket = client_socket();
    // A deadline far beyond the test's own time limit: only the refusal can end this in time.
    std::optional<ex::Refusal> refusal;
    // The refusal out-parameter receives the PDU that ended the exchange.
    auto a =
        ex::send_confirmed(kClientRow, socket, device.endpoint(), ex::Request{c.service, kRequest, {}, 600s}, &refusal);
    ASSERT_FALSE(a.has_value());
    ASSERT_TRUE(refusal.has_value());
    std::string text = "BACnet " + c.text;
    // Fills the {} placeholder with the device's address and port.
    text.replace(text.find("{}"), 2, device.endpoint().to_string());
    EXPECT_EQ(a.error().kind(), c.kind) << text;
    EXPECT_EQ(a.error().text(), text);
    // An Error carries a class (2 here); a Reject or Abort carries a nonzero reason.
    if (refusal->type == bacnet::PduType::Error)
      EXPECT_EQ(refusal->error_class, 2u);
    else
      EXPECT_NE(refusal->reason, 0u);
  }
}

// A server that sends `segments` in windows of `window`, resending from the segment after each
// Segment-ACK; `drop_once` is skipped the first time it would be sent.
struct SegmentingServer {
  // Service data of each Complex-ACK segment, in order.
  std::vector<Bytes> segments;
  // Segments sent per Segment-ACK, also placed in each segment's SegmentInfo.
  std::uint8_t window = 2;
  // Index of a segment to skip once to simulate a loss; it is reset at the skip, so a resend
  // delivers it.
  std::optional<std::size_t> drop_once;
  // When false, Segment-ACKs are ignored, so only segment 0 is ever sent.
  bool answer_acks = true;

  // Sends at most `window` segments starting at `first`; the third SegmentInfo field stays true
  // while more segments follow.
  void send_from(FakeDevice& d, const bacnet::Endpoint& to, std::uint8_t id, std::size_t first) {
    for (std::size_t i = first; i < segments.size() && i < first + window; ++i) {
      if (drop_once == i) {
        drop_once.reset();
        continue;
      }
      const bacnet::SegmentInfo info{static_cast<std::uint8_t>(i), window, i + 1 < segments.size()};
      d.send(to, pt::complex_ack(id, 14, segments[i], info));
    }
  }

  void operator()(FakeDevice& d, const Incoming& in) {
    auto a = in.apdu();
    if (!a) return;
    // A request gets segment 0 alone, whatever the window, so the client acknowledges 0 before the
    // rest arrive.
    if (a->type == bacnet::PduType::ConfirmedRequest) {
      const bacnet::SegmentInfo info{0, window, segments.size() > 1};
      d.send(in.from, pt::complex_ack(a->invoke_id, 14, segments[0], info));
    } else if (a->type == bacnet::PduType::SegmentAck && answer_acks) {
      // After a Segment-ACK for sequence n, sending resumes at n + 1, for positive and negative
      // acks alike.
      send_from(d, in.from, a->invoke_id, std::size_t{a->segment->sequence_number} + 1);
    }
  }
};

// The (negative, sequence number) pair of every Segment-ACK the device saw, in arrival order.
std::vector<std::pair<bool, int>> segment_acks(const FakeDevice& device) {
  std::vector<std::pair<bool, int>> acks;
  for (const auto& in : device.received()) {
    auto a = in.apdu();
    if (a && a->type == bacnet::PduType::SegmentAck) acks.emplace_back(a->negative_ack, a->segment->sequence_number);
  }
  return acks;
}

TEST(Exchange, SegmentedAnswerIsReassembled) {
  // Four segments, window 2: segment 0 is acked, then 1 and 2 arrive and 2 is acked, then 3, the
  // last, is acked; the payloads join to 1 through 8.
  SegmentingServer server{{{1, 2}, {3, 4}, {5}, {6, 7, 8}}, 2, std::nullopt, true};
  FakeDevice device([&](FakeDevice& d, const Incoming& in) { server(d, in); });
  auto socket = client_socket();
  auto a = ex::send_confirmed(kClientRow, socket, device.endpoint(), ex::Request{14, kRequest, {}, 3000ms});
  ASSERT_TRUE(a.has_value()) << a.error().display();
  EXPECT_EQ(*a, (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  // Four datagrams, the request and three Segment-ACKs, are awaited before the ack list is read.
  ASSERT_TRUE(device.wait_for_count(4));
  EXPECT_EQ(segment_acks(device), (std::vector<std::pair<bool, int>>{{false, 0}, {false, 2}, {false, 3}}));
}

TEST(Exchange, LostSegmentIsAskedForAgain) {
  // Six segments in windows of 3, segment 2 lost once: after ack 0 the client gets 1 and 3, so it
  // sends a negative ack for 1, and the resend from 2 completes the answer.
  SegmentingServer server{{{0}, {1}, {2}, {3}, {4}, {5}}, 3, std::size_t{2}, true};
  FakeDevice device([&](FakeDevice& d, const Incoming& in) { server(d, in); });
  auto socket = client_socket();
  auto a = ex::send_confirmed(kClientRow, socket, device.endpoint(), ex::Request{14, kRequest, {}, 3000ms});
  ASSERT_TRUE(a.has_value()) << a.error().display();
  EXPECT_EQ(*a, (Bytes{0, 1, 2, 3, 4, 5}));
  const auto acks = segment_acks(device);
  ASSERT_GE(acks.size(), 2u);
  EXPECT_EQ(acks[0], (std::pair<bool, int>{false, 0}));
  EXPECT_EQ(acks[1], (std::pair<bool, int>{true, 1}));  // segment 2 missing: resend after 1
}

TEST(Exchange, IncompleteSegmentedAnswerIsAnErrorNotATruncatedAnswer) {
  // The device ignores Segment-ACKs, so nothing arrives after segment 0 and the 400 ms deadline
  // ends the exchange.
  SegmentingServer server{{{1}, {2}, {3}}, 2, std::nullopt, false};
  FakeDevice device([&](FakeDevice& d, const Incoming& in) { server(d, in); });
  auto socket = client_socket(50ms);
  auto a = ex::send_confirmed(kClientRow, socket, device.endpoint(), ex::Request{14, kRequest, {}, 400ms});
  ASSERT_FALSE(a.has_value());
  EXPECT_EQ(a.error().kind(), ProtocolError::Kind::Timeout);
  // The error counts the segments that arrived instead of returning the partial data.
  EXPECT_NE(a.error().text().find("segmented answer incomplete after 1 segments"), std::string::npos)
      << a.error().text();
}

}  // namespace
