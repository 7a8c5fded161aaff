#pragma once

#include <KestioDomain/Failure.h>
#include <KestioDomain/Geometry.h>
#include <KestioDomain/TimeRange.h>
#include <KestioDomain/Uuid.h>

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

// The one JSON reader and writer of the documents and messages.
//
// Writing: compact, keys in insertion order (or sorted at every level for hashes and
// tokens), raw UTF-8 with invalid bytes replaced, "/" written as "\/", numbers in
// shortest round-trip form without a trailing ".0" (but "-0.0"), non-finite numbers and
// trees nested deeper than 512 levels refused. Reading: strict over the whole text; null
// reads as absent, duplicate keys, non-finite numbers and nesting deeper than 512 levels
// are refused, integers are range-checked.
namespace kestio {

using Json = nlohmann::ordered_json;

// The largest document file a reader accepts, checked before reading (a one-hour take's
// evidence is about 25 MB).
inline constexpr std::size_t kDocumentFileMaxBytes = std::size_t{256} << 20;

// A document or message that cannot be decoded; the description says what is wrong.
class JsonError : public Failure
{
public:
    using Failure::Failure;
};

enum class JsonKeyOrder {
    Declared,
    Sorted,
};

// Shortest text that reads back to the same double, -0 included: decimal for magnitudes
// from 1e-4 up to 2^54, otherwise d.ddde+XX. Throws JsonError for NaN and infinities.
std::string formatJsonNumber(double value);

std::string writeJson(const Json &value, JsonKeyOrder order = JsonKeyOrder::Declared);

// Throws JsonError on syntax errors (text after the value, a NUL byte included), invalid
// UTF-8, duplicate keys, numbers that overflow to infinity and too deep nesting.
Json parseJson(std::string_view text);

namespace json {

inline constexpr const char *kOneKeyFailure = "Invalid number of keys found, expected one.";

// The member at key, or nullptr when it is absent or null.
const Json *member(const Json &object, std::string_view key);

const Json &requireObject(const Json &value, std::string_view what);
const Json &requireMember(const Json &object, std::string_view key);
const Json &requireArray(const Json &value, std::string_view what);

double toDouble(const Json &value, std::string_view what);
bool toBool(const Json &value, std::string_view what);
std::string toString(const Json &value, std::string_view what);
// Integral numbers only (42 and 42.0 read, 42.5 does not), held to [min, max].
std::int64_t
toInteger(const Json &value, std::int64_t min, std::int64_t max, std::string_view what);
std::uint64_t toUnsigned(const Json &value, std::uint64_t max, std::string_view what);

template<std::integral T>
T toInt(const Json &value, std::string_view what)
{
    if constexpr (std::is_unsigned_v<T>) {
        return static_cast<T>(toUnsigned(value, std::numeric_limits<T>::max(), what));
    } else {
        return static_cast<T>(
            toInteger(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), what));
    }
}

double readDouble(const Json &object, std::string_view key);
std::optional<double> readOptionalDouble(const Json &object, std::string_view key);
bool readBool(const Json &object, std::string_view key);
std::optional<bool> readOptionalBool(const Json &object, std::string_view key);
std::string readString(const Json &object, std::string_view key);
std::optional<std::string> readOptionalString(const Json &object, std::string_view key);

// [lower, upper]; lower above upper is refused.
TimeRange toRange(const Json &value, std::string_view what);
// [x, y]
Point toPoint(const Json &value, std::string_view what);
// [width, height]
Size toSize(const Json &value, std::string_view what);
// [[x, y], [width, height]]
Rect toRect(const Json &value, std::string_view what);
Uuid toUuid(const Json &value, std::string_view what);

Json fromDouble(double value);
Json fromRange(const TimeRange &range);
Json fromPoint(const Point &point);
Json fromSize(const Size &size);
Json fromRect(const Rect &rect);
Json fromUuid(const Uuid &id);

// A one-key enumeration object: exactly one of `cases` must be present (other keys are
// ignored). Returns the case's index and its payload object.
struct EnumCase
{
    std::size_t index = 0;
    const Json *payload = nullptr;
};
EnumCase readCase(const Json &value, std::initializer_list<std::string_view> cases);
// {"name": {"_0": a, "_1": b, ...}}; an empty payload is {}.
Json makeCase(std::string_view name, Json payload = Json::object());
// The positional payload member "_<index>".
const Json &payloadValue(const Json &payload, std::size_t index);

} // namespace json
} // namespace kestio
