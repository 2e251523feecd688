// Stand-ins for value types of AppState whose modules have not landed yet. Each alias is replaced
// by the real type when its module arrives.
#pragma once

#include <cstdint>
#include <string>

namespace telvane::placeholders {

// One wanted COV subscription (arrives with the COV module).
struct CovSubscriptionInfo {
  std::uint32_t subscriber_process_id = 0;
  std::string object_type;
  std::uint32_t object_instance = 0;
  std::uint32_t lifetime = 0;
  bool confirmed_notifications = false;
  bool active = false;
};

}  // namespace telvane::placeholders

namespace telvane {
using CovSubscriptionInfo = placeholders::CovSubscriptionInfo;
}  // namespace telvane
