// A scripted BACnet/IP peer on 127.0.0.1 for tests: a thread that receives on an ephemeral
// port and hands each datagram to a handler, which may answer through the device. Every wait is
// bounded; the destructor stops and joins the thread.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <bacnet/apdu.hpp>
#include <bacnet/endpoint.hpp>
#include <bacnet/error.hpp>
#include <bacnet/udp_socket.hpp>

namespace pq_bacnet::testing {

// A confirmed request or Segment-ACK as the device sees it.
struct Incoming {
  bacnet::Bytes datagram;
  bacnet::Endpoint from;
  // Decoded on each call: the APDU's spans point into this object's `datagram`.
  std::optional<bacnet::Apdu> apdu() const;
  bacnet::Bytes service_data() const;
};

bool is_request(const Incoming& in);  // a Confirmed-Request APDU

class FakeDevice {
 public:
  using Handler = std::function<void(FakeDevice&, const Incoming&)>;

  explicit FakeDevice(Handler handler);
  ~FakeDevice();
  FakeDevice(const FakeDevice&) = delete;
  FakeDevice& operator=(const FakeDevice&) = delete;

  bacnet::Endpoint endpoint() const { return endpoint_; }
  std::uint16_t port() const { return endpoint_.port(); }
  void send(const bacnet::Endpoint& to, const bacnet::Bytes& datagram);
  // Everything received so far, in order.
  std::vector<Incoming> received() const;
  // Waits (bounded) until at least `n` datagrams have arrived.
  bool wait_for_count(std::size_t n, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) const;

 private:
  void run();
  Handler handler_;
  bacnet::UdpSocket socket_;
  bacnet::Endpoint endpoint_;
  mutable std::mutex mutex_;
  std::vector<Incoming> received_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Frames a device sends (NPDU 0x01 0x00).
bacnet::Bytes frame_apdu(const bacnet::Bytes& apdu);
bacnet::Bytes complex_ack(std::uint8_t invoke_id, std::uint8_t service, const bacnet::Bytes& data,
                          const std::optional<bacnet::SegmentInfo>& segment = std::nullopt);
bacnet::Bytes simple_ack(std::uint8_t invoke_id, std::uint8_t service);
bacnet::Bytes error_pdu(std::uint8_t invoke_id, std::uint8_t service, std::uint32_t error_class,
                        std::uint32_t error_code);
bacnet::Bytes reject_pdu(std::uint8_t invoke_id, std::uint8_t reason);
bacnet::Bytes abort_pdu(std::uint8_t invoke_id, std::uint8_t reason);

bacnet::Endpoint loopback(std::uint16_t port);

// A client's socket: 0.0.0.0, an ephemeral port.
bacnet::UdpSocket client_socket();
// The parts one after another, for answers built from pieces.
bacnet::Bytes concat(std::initializer_list<bacnet::Bytes> parts);

}  // namespace pq_bacnet::testing
