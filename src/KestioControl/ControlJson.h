#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

// The strict JSON reader and writer of the control channel, on the shared JSON text core
// with the channel's own failures.
namespace kestio::detail {

using ControlJson = nlohmann::ordered_json;

// Compact, keys in insertion order, raw UTF-8, "/" written as "\/", numbers in
// shortest round-trip form without a trailing ".0". Throws ControlEncodingError for
// non-finite numbers, invalid UTF-8 and binary values.
std::string writeControlJson(const ControlJson &value);

// Strict: no duplicate keys, no number that overflows to infinity, valid UTF-8 only.
// Returns nothing when the text is not such a JSON document.
std::optional<ControlJson> parseControlJson(std::string_view text);

} // namespace kestio::detail
