/*
 * Looks up names and identifiers in reference tables of number-text pairs brought in from
 * bacnet_tables.inc. Lookups by number use binary search, which the compile-time sortedness check
 * makes valid. Lookups by text scan linearly, since the tables are ordered by number only.
 * Segmentation names come from a small array indexed by value.
 */
#include "bacnet/tables.hpp"

#include <algorithm>
#include <array>
#include <span>

namespace bacnet {
namespace {

struct TableEntry {
  std::uint32_t number;
  std::string_view text;
};

#include "bacnet_tables.inc"

// Requires strictly increasing numbers, so a repeated number fails just as an out-of-order one
// does.
constexpr bool sorted_unique(std::span<const TableEntry> t) {
  for (std::size_t i = 1; i < t.size(); ++i)
    if (t[i - 1].number >= t[i].number) return false;
  return true;
}
static_assert(sorted_unique(kObjectTypes) && sorted_unique(kObjectTypeNames) && sorted_unique(kProperties) &&
                  sorted_unique(kUnits) && sorted_unique(kUnitSymbols) && sorted_unique(kVendors) &&
                  sorted_unique(kErrorClasses) && sorted_unique(kErrorCodes) && sorted_unique(kRejectReasons) &&
                  sorted_unique(kAbortReasons) && sorted_unique(kServicesSupported),
              "reference tables must be sorted by number without repeats");

std::optional<std::string_view> find(std::span<const TableEntry> t, std::uint32_t n) {
  // lower_bound finds the first entry not below n, and the equality check then turns a near miss
  // into nullopt.
  auto it = std::lower_bound(t.begin(), t.end(), n, [](const TableEntry& e, std::uint32_t v) { return e.number < v; });
  if (it == t.end() || it->number != n) return std::nullopt;
  return it->text;
}

std::optional<std::uint32_t> find_text(std::span<const TableEntry> t, std::string_view s) {
  // This is an exact, case-sensitive match; if a text repeats, the first, lowest-numbered entry
  // wins.
  auto it = std::find_if(t.begin(), t.end(), [&](const TableEntry& e) { return e.text == s; });
  if (it == t.end()) return std::nullopt;
  return it->number;
}

constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The four-iterator std::equal also compares lengths, so "Device" matches "device" but not
// "devices".
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// Indexed by segmentation value: 0 is segmented-both and 3 is no-segmentation.
constexpr auto kSegmentation =
    std::to_array<std::string_view>({"segmented-both", "segmented-transmit", "segmented-receive", "no-segmentation"});

}  // namespace

std::optional<std::string_view> object_type_identifier(std::uint32_t type) { return find(kObjectTypes, type); }
std::optional<std::string_view> object_type_name(std::uint32_t type) { return find(kObjectTypeNames, type); }
std::optional<std::uint32_t> object_type_from_identifier(std::string_view s) { return find_text(kObjectTypes, s); }
// Unlike the other text lookups, this one ignores ASCII letter case and scans the table in number
// order.
std::optional<std::uint32_t> object_type_from_name(std::string_view s) {
  auto it = std::find_if(std::begin(kObjectTypeNames), std::end(kObjectTypeNames),
                         [&](const TableEntry& e) { return equal_ignoring_ascii_case(e.text, s); });
  if (it == std::end(kObjectTypeNames)) return std::nullopt;
  return it->number;
}
std::optional<std::string_view> property_identifier(std::uint32_t p) { return find(kProperties, p); }
std::optional<std::uint32_t> property_from_identifier(std::string_view s) { return find_text(kProperties, s); }
std::optional<std::string_view> unit_identifier(std::uint32_t u) { return find(kUnits, u); }
std::optional<std::string_view> unit_symbol(std::uint32_t u) { return find(kUnitSymbols, u); }
std::optional<std::string_view> vendor_name(std::uint32_t v) { return find(kVendors, v); }
// Counts every entry in the vendor table.
std::size_t vendor_count() { return std::size(kVendors); }
std::optional<std::string_view> error_class_identifier(std::uint32_t c) { return find(kErrorClasses, c); }
std::optional<std::string_view> error_code_identifier(std::uint32_t c) { return find(kErrorCodes, c); }
std::optional<std::string_view> reject_reason_identifier(std::uint32_t r) { return find(kRejectReasons, r); }
std::optional<std::string_view> abort_reason_identifier(std::uint32_t r) { return find(kAbortReasons, r); }
std::optional<std::string_view> service_supported_name(std::uint32_t bit) { return find(kServicesSupported, bit); }
std::optional<std::string_view> segmentation_identifier(std::uint32_t s) {
  // Any value of 4 or more is out of range and gives nullopt.
  if (s >= kSegmentation.size()) return std::nullopt;
  return kSegmentation[s];
}

}  // namespace bacnet
