// Property identifiers by name (ANSI/ASHRAE 135 numbering), made from the property table at
// build time: the identifier with "_" for "-".
//
//   bacnet::property::present_value   // 85
//   bacnet::property::object_list     // 76
#pragma once

#include <cstdint>

namespace bacnet::property {

#include "bacnet_property_ids.inc"

}  // namespace bacnet::property
