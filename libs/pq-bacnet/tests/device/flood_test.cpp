// Several clients flood the simulated device with valid and malformed requests for a bounded
// time: the device keeps answering, and the process's memory stays flat.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <atomic>
#include <fstream>
#include <random>
#include <thread>

#include <bacnet/services/cov.hpp>
#include <bacnet/services/read_property_multiple.hpp>

#include "device/subscriptions.hpp"
#include "pq_bacnet/device.hpp"
#include "sim_frames.hpp"

namespace pq_bacnet::device {
namespace {

using namespace std::chrono_literals;
using namespace testing;
namespace cs = bacnet::confirmed_service;

std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// The requests of one client, valid ones first; the rest are cut or scrambled copies and noise.
std::vector<bacnet::Bytes> requests(unsigned seed, std::size_t& valid) {
  std::vector<bacnet::Bytes> out{
      read_property_datagram(1, {0, 1}, 85),
      read_property_datagram(2, {8, 100}, 76),
      confirmed_datagram(3, cs::read_property_multiple,
                         *bacnet::encode_read_property_multiple_request(
                             std::vector<bacnet::ReadAccessSpecification>{{{8, 100}, {{8, {}}}}, {{0, 1}, {{8, {}}}}})),
      confirmed_datagram(4, cs::write_property, bytes_of("0C 00 00 00 01 19 55 3E 44 41 C8 00 00 3F")),
      confirmed_datagram(5, cs::subscribe_cov, *bacnet::encode_subscribe_cov_request({seed, {5, 2}, false, 60})),
      who_is_datagram(),
  };
  valid = out.size();
  std::minstd_rand rng(seed);
  for (std::size_t i = 0; i < valid; ++i) {
    for (int k = 0; k < 4; ++k) {
      auto cut = out[i];
      cut.resize(rng() % cut.size());
      out.push_back(cut);
      auto scrambled = out[i];
      scrambled[rng() % scrambled.size()] ^= static_cast<std::uint8_t>(1 + rng() % 255);
      out.push_back(scrambled);
    }
  }
  for (int k = 0; k < 16; ++k) {
    bacnet::Bytes noise(rng() % 64);
    for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
    if (!noise.empty() && k % 2 == 0) noise[0] = 0x81;
    out.push_back(noise);
  }
  return out;
}

TEST(SimDeviceFlood, KeepsAnsweringWithFlatMemory) {
  auto device = start(100, 0, 0, sample_points(), nullptr, nullptr);
  ASSERT_TRUE(device) << device.error();
  const auto port = device->port();

  constexpr int kClients = 4;
  std::atomic<bool> measuring{false};
  std::atomic<bool> stop{false};
  std::array<std::atomic<std::size_t>, kClients> answers{};
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      std::size_t valid = 0;
      const auto frames = requests(static_cast<unsigned>(c + 1), valid);
      LoopbackClient client;
      for (std::size_t i = 0; !stop; ++i) {
        client.send(port, frames[i % frames.size()]);
        if (i % 8 == 7) {  // eight in flight, then collect what came back
          while (!client.receive(port, 5ms).empty()) {
            if (measuring) ++answers[static_cast<std::size_t>(c)];
          }
        }
      }
    });
  }
  std::this_thread::sleep_for(500ms);  // warm-up: buffers and the subscription table fill
  const auto before = resident_bytes();
  measuring = true;
  std::this_thread::sleep_for(2s);
  const auto after = resident_bytes();
  stop = true;
  for (auto& t : clients) t.join();

  for (const auto& a : answers) EXPECT_GT(a.load(), 50u);  // every client was served throughout
  LoopbackClient last;
  EXPECT_EQ(last.ask(port, read_property_datagram(9, {5, 2}, 85)), "30 09 0C 0C 01 40 00 02 19 55 3E 91 01 3F");
#if defined(__SANITIZE_ADDRESS__)
  (void)before;
  (void)after;  // the sanitizer's quarantine grows by design
#else
  EXPECT_LT(after, before + 4 * 1024 * 1024) << "resident memory grew from " << before << " to " << after;
#endif
}

}  // namespace
}  // namespace pq_bacnet::device
