// A fake device that answers every ReadPropertyMultiple with a fixed acknowledgement.
#pragma once

#include <mutex>
#include <vector>

#include <bacnet/services/read_property_multiple.hpp>

#include "fake_device.hpp"

namespace pq_bacnet::testing {

// Holds a fixed list of read-access results and answers each ReadPropertyMultiple request with
// that list, encoded as a Complex-ACK.
class RpmDevice {
 public:
  // answer_ is declared before device_, so it is built before the handler is given to FakeDevice
  // and destroyed after device_.
  explicit RpmDevice(std::vector<bacnet::ReadAccessResult> answer)
      : answer_(std::move(answer)), device_([this](FakeDevice& d, const Incoming& in) { handle(d, in); }) {}

  bacnet::Endpoint endpoint() const { return device_.endpoint(); }
  std::vector<Incoming> received() const { return device_.received(); }

 private:
  void handle(FakeDevice& d, const Incoming& in) {
    auto apdu = in.apdu();
    // Anything but a confirmed request with service 14 goes unanswered.
    if (!apdu || apdu->type != bacnet::PduType::ConfirmedRequest || apdu->service_choice != 14) return;
    auto ack = bacnet::encode_read_property_multiple_ack(answer_);
    // If the results cannot be encoded nothing is sent, and the client is left to time out.
    if (ack) d.send(in.from, complex_ack(apdu->invoke_id, 14, *ack));
  }

  std::vector<bacnet::ReadAccessResult> answer_;
  FakeDevice device_;
};

}  // namespace pq_bacnet::testing
