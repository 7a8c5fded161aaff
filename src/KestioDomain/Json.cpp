#include "KestioDomain/Json.h"

#include <KestioJson/JsonText.h>

#include <cmath>

namespace kestio {

namespace {

std::string describe(std::string_view what, std::string_view expectation)
{
    std::string text = "Expected ";
    text += expectation;
    if (!what.empty()) {
        text += " for \"";
        text += what;
        text += "\"";
    }
    text += ".";
    return text;
}

} // namespace

std::string formatJsonNumber(double value)
{
    try {
        return formatJsonTextNumber(value);
    } catch (const JsonTextError &e) {
        throw JsonError(e.what());
    }
}

std::string writeJson(const Json &value, JsonKeyOrder order)
{
    try {
        return writeJsonText(value,
                             order == JsonKeyOrder::Sorted ? JsonTextKeyOrder::Sorted
                                                           : JsonTextKeyOrder::Declared,
                             JsonTextInvalidUtf8::Replace);
    } catch (const JsonTextError &e) {
        throw JsonError(e.what());
    }
}

Json parseJson(std::string_view text)
{
    try {
        return parseJsonText(text);
    } catch (const JsonTextError &e) {
        throw JsonError(e.what());
    }
}

namespace json {

const Json *member(const Json &object, std::string_view key)
{
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

const Json &requireObject(const Json &value, std::string_view what)
{
    if (!value.is_object()) {
        throw JsonError(describe(what, "an object"));
    }
    return value;
}

const Json &requireArray(const Json &value, std::string_view what)
{
    if (!value.is_array()) {
        throw JsonError(describe(what, "an array"));
    }
    return value;
}

const Json &requireMember(const Json &object, std::string_view key)
{
    const Json *found = member(requireObject(object, key), key);
    if (found == nullptr) {
        throw JsonError("No value associated with key \"" + std::string(key) + "\".");
    }
    return *found;
}

double toDouble(const Json &value, std::string_view what)
{
    if (!value.is_number()) {
        throw JsonError(describe(what, "a number"));
    }
    const double d = value.get<double>();
    if (!std::isfinite(d)) {
        throw JsonError(describe(what, "a finite number"));
    }
    return d;
}

bool toBool(const Json &value, std::string_view what)
{
    if (!value.is_boolean()) {
        throw JsonError(describe(what, "a Boolean"));
    }
    return value.get<bool>();
}

std::string toString(const Json &value, std::string_view what)
{
    if (!value.is_string()) {
        throw JsonError(describe(what, "a string"));
    }
    return value.get<std::string>();
}

std::int64_t toInteger(const Json &value, std::int64_t min, std::int64_t max, std::string_view what)
{
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        const auto v = value.get<std::int64_t>();
        if (v >= min && v <= max) {
            return v;
        }
    } else if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (max >= 0 && v <= static_cast<std::uint64_t>(max)) {
            return static_cast<std::int64_t>(v);
        }
    } else if (value.is_number_float()) {
        const double d = value.get<double>();
        // Compare in doubles before converting: the conversion of an out-of-range
        // double is undefined.
        if (std::isfinite(d) && std::trunc(d) == d && d >= static_cast<double>(min)
            && d <= static_cast<double>(max) && d < 9223372036854775808.0) {
            return static_cast<std::int64_t>(d);
        }
    }
    throw JsonError(describe(what, "an integer in range"));
}

std::uint64_t toUnsigned(const Json &value, std::uint64_t max, std::string_view what)
{
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v <= max) {
            return v;
        }
    } else if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v >= 0 && static_cast<std::uint64_t>(v) <= max) {
            return static_cast<std::uint64_t>(v);
        }
    } else if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && std::trunc(d) == d && d >= 0 && d <= static_cast<double>(max)
            && d < 18446744073709551616.0) {
            return static_cast<std::uint64_t>(d);
        }
    }
    throw JsonError(describe(what, "an integer in range"));
}

double readDouble(const Json &object, std::string_view key)
{
    return toDouble(requireMember(object, key), key);
}

std::optional<double> readOptionalDouble(const Json &object, std::string_view key)
{
    const Json *found = member(object, key);
    return found ? std::optional<double>(toDouble(*found, key)) : std::nullopt;
}

bool readBool(const Json &object, std::string_view key)
{
    return toBool(requireMember(object, key), key);
}

std::optional<bool> readOptionalBool(const Json &object, std::string_view key)
{
    const Json *found = member(object, key);
    return found ? std::optional<bool>(toBool(*found, key)) : std::nullopt;
}

std::string readString(const Json &object, std::string_view key)
{
    return toString(requireMember(object, key), key);
}

std::optional<std::string> readOptionalString(const Json &object, std::string_view key)
{
    const Json *found = member(object, key);
    return found ? std::optional<std::string>(toString(*found, key)) : std::nullopt;
}

namespace {

std::pair<double, double> toPair(const Json &value, std::string_view what)
{
    if (!value.is_array() || value.size() != 2) {
        throw JsonError(describe(what, "an array of two numbers"));
    }
    return {toDouble(value[0], what), toDouble(value[1], what)};
}

} // namespace

TimeRange toRange(const Json &value, std::string_view what)
{
    const auto [lower, upper] = toPair(value, what);
    if (lower > upper) {
        throw JsonError("Range requires lowerBound <= upperBound"
                        + (what.empty() ? std::string() : " for \"" + std::string(what) + "\"")
                        + ".");
    }
    return {lower, upper};
}

Point toPoint(const Json &value, std::string_view what)
{
    const auto [x, y] = toPair(value, what);
    return {x, y};
}

Size toSize(const Json &value, std::string_view what)
{
    const auto [w, h] = toPair(value, what);
    return {w, h};
}

Rect toRect(const Json &value, std::string_view what)
{
    if (!value.is_array() || value.size() != 2) {
        throw JsonError(describe(what, "a rectangle [[x, y], [width, height]]"));
    }
    return {toPoint(value[0], what), toSize(value[1], what)};
}

Uuid toUuid(const Json &value, std::string_view what)
{
    const auto id = Uuid::parse(toString(value, what));
    if (!id) {
        throw JsonError(describe(what, "a UUID"));
    }
    return *id;
}

Json fromDouble(double value)
{
    return Json(value);
}

Json fromRange(const TimeRange &range)
{
    return Json::array({range.lower, range.upper});
}

Json fromPoint(const Point &point)
{
    return Json::array({point.x, point.y});
}

Json fromSize(const Size &size)
{
    return Json::array({size.width, size.height});
}

Json fromRect(const Rect &rect)
{
    return Json::array({fromPoint(rect.origin), fromSize(rect.size)});
}

Json fromUuid(const Uuid &id)
{
    return Json(id.text());
}

EnumCase readCase(const Json &value, std::initializer_list<std::string_view> cases)
{
    if (!value.is_object()) {
        throw JsonError(describe({}, "an enumeration object"));
    }
    EnumCase found;
    int count = 0;
    std::size_t index = 0;
    for (std::string_view name : cases) {
        const auto it = value.find(name);
        if (it != value.end()) {
            ++count;
            found.index = index;
            found.payload = &*it;
        }
        ++index;
    }
    if (count != 1) {
        throw JsonError(kOneKeyFailure);
    }
    if (!found.payload->is_object()) {
        throw JsonError(
            describe(*(cases.begin() + static_cast<std::ptrdiff_t>(found.index)), "an object"));
    }
    return found;
}

Json makeCase(std::string_view name, Json payload)
{
    Json object = Json::object();
    object[std::string(name)] = std::move(payload);
    return object;
}

const Json &payloadValue(const Json &payload, std::size_t index)
{
    return requireMember(payload, "_" + std::to_string(index));
}

} // namespace json
} // namespace kestio
