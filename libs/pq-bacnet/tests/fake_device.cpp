/*
 * Implements the loopback test peer declared in the header, plus the builders for the answers it
 * sends. The constructor binds an ephemeral loopback socket with a 20 ms receive timeout and then
 * starts run() on its own thread. run() appends each datagram to received_ under the mutex and
 * only then calls the handler, so received() and wait_for_count() already see a datagram while it
 * is being answered. Every reply builder encodes one APDU and hands it to frame_apdu for the NPDU
 * and BVLC layers.
 */
#include "fake_device.hpp"

#include <netinet/in.h>

#include <array>
#include <stdexcept>

#include <bacnet/bvlc.hpp>
#include <bacnet/datagram.hpp>
#include <bacnet/npdu.hpp>

namespace pq_bacnet::testing {

namespace {

using namespace std::chrono_literals;

// A failed bind aborts the process here, where client_socket throws instead.
bacnet::UdpSocket bind_loopback() {
  auto s = bacnet::UdpSocket::bind(loopback(0));
  if (!s) std::abort();
  return std::move(*s);
}

// Nothing in a test runs longer than this.
constexpr auto kLifetime = 60s;

}  // namespace

// Nothing is cached: each call unwraps and decodes the datagram again, and a failure in either
// step yields nullopt.
std::optional<bacnet::Apdu> Incoming::apdu() const {
  auto unwrapped = bacnet::unwrap_datagram(datagram, bacnet::BvlcLength::exact);
  if (!unwrapped) return std::nullopt;
  auto apdu = bacnet::decode_apdu(unwrapped->apdu);
  if (!apdu) return std::nullopt;
  return *apdu;
}

bool is_request(const Incoming& in) {
  auto a = in.apdu();
  return a && a->type == bacnet::PduType::ConfirmedRequest;
}

// Copies the APDU's data span into owned bytes, so the result outlives this Incoming; a datagram
// that does not decode gives an empty vector.
bacnet::Bytes Incoming::service_data() const {
  auto a = apdu();
  return a ? bacnet::Bytes(a->data.begin(), a->data.end()) : bacnet::Bytes{};
}

bacnet::Endpoint loopback(std::uint16_t port) { return bacnet::Endpoint::ipv4(INADDR_LOOPBACK, port); }

bacnet::UdpSocket client_socket() {
  auto s = bacnet::UdpSocket::bind_any_ipv4(0);
  if (!s) throw std::runtime_error("client socket: " + s.error());
  return std::move(*s);
}

bacnet::Bytes concat(std::initializer_list<bacnet::Bytes> parts) {
  bacnet::Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// endpoint_ is read back from the socket after binding port 0, which is how the ephemeral port is
// learned. The thread starts last, after every member run() touches is set.
FakeDevice::FakeDevice(Handler handler) : handler_(std::move(handler)), socket_(bind_loopback()) {
  endpoint_ = socket_.local_endpoint();
  (void)socket_.set_receive_timeout(20ms);
  thread_ = std::thread([this] { run(); });
}

// run() checks stop_ after each receive, and the 20 ms timeout bounds each receive, so join waits
// for at most one timeout plus any handler already running.
FakeDevice::~FakeDevice() {
  stop_ = true;
  thread_.join();
}

// A send failure is dropped; a test sees it only as a missing reply.
void FakeDevice::send(const bacnet::Endpoint& to, const bacnet::Bytes& datagram) {
  (void)socket_.send_to(to, datagram);
}

// Returns a copy taken under the lock, so the caller can iterate while run() keeps appending.
std::vector<Incoming> FakeDevice::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

// Polls every 5 ms and holds the lock only to read the size. A zero or negative limit never enters
// the loop and returns false, even for n = 0.
bool FakeDevice::wait_for_count(std::size_t n, std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    {
      std::lock_guard lock(mutex_);
      if (received_.size() >= n) return true;
    }
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

// Stops on stop_ or once kLifetime has passed. Each datagram is recorded before the handler runs,
// so a test waiting on the count never falls behind the replies.
void FakeDevice::run() {
  const auto end = std::chrono::steady_clock::now() + kLifetime;
  std::array<std::uint8_t, 2048> buffer{};
  while (!stop_ && std::chrono::steady_clock::now() < end) {
    auto r = socket_.receive(buffer);
    // Either a receive error or no datagram before the timeout; both just loop back to check
    // stop_.
    if (!r || !*r) continue;
    Incoming in;
    in.datagram.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>((*r)->size));
    in.from = (*r)->from;
    {
      std::lock_guard lock(mutex_);
      received_.push_back(in);
    }
    // The handler runs on this thread without the lock held, so it may call send() and received().
    if (handler_) handler_(*this, in);
  }
}

// A default Npdu is encoded, the APDU is appended after it, and the whole is wrapped as an
// Original-Unicast-NPDU BVLC message.
bacnet::Bytes frame_apdu(const bacnet::Bytes& apdu) {
  bacnet::Bytes npdu;
  (void)bacnet::encode_npdu(npdu, bacnet::Npdu{});
  npdu.insert(npdu.end(), apdu.begin(), apdu.end());
  return *bacnet::encode_bvlc(bacnet::BvlcFunction::OriginalUnicastNpdu, npdu);
}

bacnet::Bytes complex_ack(std::uint8_t invoke_id, std::uint8_t service, const bacnet::Bytes& data,
                          const std::optional<bacnet::SegmentInfo>& segment) {
  bacnet::Bytes apdu;
  bacnet::encode_complex_ack(apdu, invoke_id, service, data, segment);
  return frame_apdu(apdu);
}

bacnet::Bytes simple_ack(std::uint8_t invoke_id, std::uint8_t service) {
  bacnet::Bytes apdu;
  bacnet::encode_simple_ack(apdu, invoke_id, service);
  return frame_apdu(apdu);
}

bacnet::Bytes error_pdu(std::uint8_t invoke_id, std::uint8_t service, std::uint32_t error_class,
                        std::uint32_t error_code) {
  bacnet::Bytes apdu;
  bacnet::encode_error(apdu, invoke_id, service, error_class, error_code);
  return frame_apdu(apdu);
}

bacnet::Bytes reject_pdu(std::uint8_t invoke_id, std::uint8_t reason) {
  bacnet::Bytes apdu;
  bacnet::encode_reject(apdu, invoke_id, reason);
  return frame_apdu(apdu);
}

bacnet::Bytes abort_pdu(std::uint8_t invoke_id, std::uint8_t reason) {
  bacnet::Bytes apdu;
  bacnet::encode_abort(apdu, true, invoke_id, reason);
  return frame_apdu(apdu);
}

}  // namespace pq_bacnet::testing
