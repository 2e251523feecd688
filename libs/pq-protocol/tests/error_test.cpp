/*
 * Checks the display text of every ProtocolError kind, including an empty message, against exact
 * strings.
 */
#include "pq_protocol/error.hpp"

#include <gtest/gtest.h>

namespace {

using pq_protocol::error::ProtocolError;

// The last case fixes that an empty timeout text still keeps "Timeout: " with its trailing space.
TEST(ProtocolError, DisplayTexts) {
  struct Case {
    ProtocolError error;
    const char* text;
  };
  const Case cases[] = {
      {ProtocolError::connection_failed("x"), "Connection failed: x"},
      {ProtocolError::timeout("BACnet confirmed request timeout for 127.0.0.1:47808"),
       "Timeout: BACnet confirmed request timeout for 127.0.0.1:47808"},
      {ProtocolError::read_failed("Recv: y"), "Read failed: Recv: y"},
      {ProtocolError::write_failed("Send: z"), "Write failed: Send: z"},
      {ProtocolError::not_connected(), "Not connected"},
      {ProtocolError::invalid_config("Unknown object type: foo"), "Invalid config: Unknown object type: foo"},
      {ProtocolError::protocol("Task join: cancelled"), "Protocol error: Task join: cancelled"},
      {ProtocolError::timeout(""), "Timeout: "},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.display(), c.text);
}

}  // namespace
