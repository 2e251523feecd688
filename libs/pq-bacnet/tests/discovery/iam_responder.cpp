#include "iam_responder.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include <bacnet/bvlc.hpp>
#include <bacnet/npdu.hpp>
#include <bacnet/services/who_is.hpp>

namespace pq_bacnet::testing {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Bounds the responder thread even if `stop_` is never set.
constexpr auto kResponderLifetime = 60s;

// SO_REUSEADDR lets the wildcard listener and each per-address socket share port 47808. IP_PKTINFO
// makes recvmsg report the destination address. Any failure returns -1, closing the descriptor if
// bind failed.
int udp_socket(const std::string& address, std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  ::setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bacnet::Bytes i_am_datagram(std::uint32_t instance, std::uint16_t vendor) {
  bacnet::Bytes npdu;
  (void)bacnet::encode_npdu(npdu, bacnet::Npdu{});
  // 10 00 heads an I-Am APDU; the encoded parameters follow it.
  npdu.push_back(0x10);
  npdu.push_back(0x00);
  auto body = bacnet::encode_i_am({{8, instance}, 1476, bacnet::Segmentation::None, vendor});
  npdu.insert(npdu.end(), body->begin(), body->end());
  return *bacnet::encode_bvlc(bacnet::BvlcFunction::OriginalUnicastNpdu, npdu);
}

// `thread_` is declared last, so every other member is built before `run` starts. `ns` is held by
// reference and must outlive the responder.
IAmResponder::IAmResponder(const netns::PeerNamespace& ns, std::vector<FakeIAm> devices)
    : devices_(std::move(devices)), thread_([this, &ns] { run(ns); }) {}

IAmResponder::~IAmResponder() {
  stop_ = true;
  thread_.join();
}

// Polls every 5 ms for up to 10 s. If the thread has neither succeeded nor failed by then, the
// generic message is returned.
std::string IAmResponder::wait_ready() {
  const auto end = Clock::now() + 10s;
  while (state_ == 0 && Clock::now() < end) std::this_thread::sleep_for(5ms);
  if (state_ == 1) return {};
  std::lock_guard lock(mutex_);
  return failure_.empty() ? "responder did not start" : failure_;
}

std::vector<WhoIsSeen> IAmResponder::who_is_seen() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

void IAmResponder::run(const netns::PeerNamespace& ns) {
  // `failure_` is written under the mutex before `state_` becomes 2, so `wait_ready` reads the
  // message once it sees the failure.
  auto fail = [this](std::string why) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(why);
    state_ = 2;
  };
  if (auto entered = ns.enter_on_this_thread(); !entered) return fail(entered.error());
  const int listen_fd = udp_socket("0.0.0.0", 47808);
  if (listen_fd < 0) return fail(std::string("bind 0.0.0.0:47808: ") + std::strerror(errno));
  std::vector<int> send_fds;
  for (const auto& d : devices_) {
    const int fd = udp_socket(d.address, 47808);
    if (fd < 0) {
      fail("bind " + d.address + ": " + std::strerror(errno));
      ::close(listen_fd);
      for (int f : send_fds) ::close(f);
      return;
    }
    send_fds.push_back(fd);
  }
  // Readiness is signalled only after every socket is bound, so a Who-Is sent after `wait_ready`
  // returns cannot be missed.
  state_ = 1;

  struct Pending {
    Clock::time_point at;
    std::size_t device;
    sockaddr_in to;
  };
  std::vector<Pending> pending;
  bool answered = false;
  const auto end = Clock::now() + kResponderLifetime;
  std::array<std::uint8_t, 1500> buffer{};
  while (!stop_ && Clock::now() < end) {
    // Due answers are sent and erased; those not yet due stay queued for a later pass.
    for (auto it = pending.begin(); it != pending.end();) {
      if (Clock::now() < it->at) {
        ++it;
        continue;
      }
      const auto& d = devices_[it->device];
      const auto bytes = d.datagram ? *d.datagram : i_am_datagram(d.instance, d.vendor);
      ::sendto(send_fds[it->device], bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&it->to),
               sizeof it->to);
      it = pending.erase(it);
    }
    pollfd p{listen_fd, POLLIN, 0};
    // The 5 ms poll bounds how late a due I-Am goes out and how long `stop_` takes to be noticed.
    if (::poll(&p, 1, 5) <= 0) continue;

    sockaddr_in from{};
    iovec iov{buffer.data(), buffer.size()};
    std::array<char, 256> control{};
    msghdr msg{};
    msg.msg_name = &from;
    msg.msg_namelen = sizeof from;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control.data();
    msg.msg_controllen = control.size();
    const auto n = ::recvmsg(listen_fd, &msg, 0);
    if (n < 0) continue;
    // `to` stays empty when no packet-info record comes back.
    std::string to;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
        in_pktinfo info{};
        std::memcpy(&info, CMSG_DATA(c), sizeof info);
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &info.ipi_addr, text, sizeof text);
        to = text;
      }
    }
    bacnet::Bytes datagram(buffer.begin(), buffer.begin() + n);
    // A datagram is counted only if it has at least 12 octets and ends in 10 08, as
    // `who_is_datagram()` does in the WhoIs test.
    const bool is_who_is = datagram.size() >= 12 && datagram[datagram.size() - 2] == 0x10 && datagram.back() == 0x08;
    if (!is_who_is) continue;
    {
      std::lock_guard lock(mutex_);
      seen_.push_back({to, datagram});
    }
    if (answered) continue;  // one answer per device, to the first Who-Is
    answered = true;
    // Delays count from this first Who-Is, and every answer goes to its sender's address and port.
    for (std::size_t i = 0; i < devices_.size(); ++i) pending.push_back({Clock::now() + devices_[i].delay, i, from});
  }
  ::close(listen_fd);
  for (int f : send_fds) ::close(f);
}

IAmFlood::IAmFlood(const netns::PeerNamespace& ns, std::uint32_t distinct)
    : thread_([this, &ns, distinct] { run(ns, distinct); }) {}

IAmFlood::~IAmFlood() {
  stop_ = true;
  thread_.join();
}

// Waits up to 1000 × 10 ms, which is 10 s.
bool IAmFlood::wait_started() const {
  for (int i = 0; i < 1000 && sent_ == 0; ++i) std::this_thread::sleep_for(10ms);
  return sent_ > 0;
}

void IAmFlood::run(const netns::PeerNamespace& ns, std::uint32_t distinct) {
  // Setup failures return silently, leaving `sent_` at 0, so `wait_started` reports false.
  if (!ns.enter_on_this_thread()) return;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(47808);
  ::inet_pton(AF_INET, netns::PeerNamespace::kOwnAddress, &to.sin_addr);
  std::vector<bacnet::Bytes> frames;
  // Instances run from 1000 to 1000 + distinct - 1, all with vendor 0.
  for (std::uint32_t i = 0; i < distinct; ++i) frames.push_back(i_am_datagram(1000 + i, 0));
  const auto end = Clock::now() + 30s;
  for (std::size_t n = 0; !stop_ && Clock::now() < end; ++n) {
    // `n % frames.size()` cycles through the frames, so each instance repeats after `distinct`
    // sends.
    const auto& f = frames[n % frames.size()];
    (void)::sendto(fd, f.data(), f.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    sent_ = n + 1;
  }
  ::close(fd);
}

}  // namespace pq_bacnet::testing
