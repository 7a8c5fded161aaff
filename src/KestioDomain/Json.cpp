#include "KestioDomain/Json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <vector>

namespace kestio {

namespace {

// Doubles at or above this magnitude are written with an exponent, as are those below
// 1e-4; the layout every stored document has used.
constexpr double kDecimalLimit = 18014398509481984.0; // 2^54

std::string formatFinite(double value)
{
    if (value == 0) {
        return std::signbit(value) ? "-0" : "0";
    }
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
    // sci is [-]d[.ddd]e(+|-)XX
    const bool negative = sci.front() == '-';
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(negative ? 1 : 0, ePos - (negative ? 1 : 0))) {
        if (c != '.') {
            digits.push_back(c);
        }
    }
    int exponent = 0;
    const std::string_view expText = sci.substr(ePos + 1);
    std::from_chars(expText.data() + (expText.front() == '+' ? 1 : 0),
                    expText.data() + expText.size(),
                    exponent);

    std::string out;
    if (negative) {
        out.push_back('-');
    }
    if (exponent < -4 || std::fabs(value) > kDecimalLimit) {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits, 1, std::string::npos);
        }
        out.push_back('e');
        out.push_back(exponent < 0 ? '-' : '+');
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) {
            out.push_back('0');
        }
        out += std::to_string(magnitude);
        return out;
    }
    const int digitCount = static_cast<int>(digits.size());
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    } else if (exponent + 1 >= digitCount) {
        out += digits;
        out.append(static_cast<std::size_t>(exponent + 1 - digitCount), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
        out.push_back('.');
        out.append(digits, static_cast<std::size_t>(exponent + 1), std::string::npos);
    }
    return out;
}

// Length of the valid UTF-8 sequence starting at s[i], or 0 when it is invalid.
std::size_t utf8SequenceLength(std::string_view s, std::size_t i)
{
    const auto byte = [&](std::size_t k) {
        return static_cast<unsigned char>(s[k]);
    };
    const unsigned char c = byte(i);
    if (c < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) {
            low = 0xA0;
        } else if (c == 0xED) {
            high = 0x9F;
        }
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) {
            low = 0x90;
        } else if (c == 0xF4) {
            high = 0x8F;
        }
    } else {
        return 0;
    }
    if (i + length > s.size()) {
        return 0;
    }
    if (byte(i + 1) < low || byte(i + 1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) {
            return 0;
        }
    }
    return length;
}

void writeString(std::string &out, std::string_view s)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const std::size_t length = utf8SequenceLength(s, i);
            if (length == 0) {
                out += "\xEF\xBF\xBD";
                ++i;
            } else {
                out.append(s.substr(i, length));
                i += length;
            }
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '/':
            out += "\\/";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0x0F]);
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
        ++i;
    }
    out.push_back('"');
}

void writeValue(std::string &out, const Json &value, JsonKeyOrder order)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        out += "null";
        return;
    case Json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case Json::value_t::number_integer:
        out += std::to_string(value.get<std::int64_t>());
        return;
    case Json::value_t::number_unsigned:
        out += std::to_string(value.get<std::uint64_t>());
        return;
    case Json::value_t::number_float:
        out += formatJsonNumber(value.get<double>());
        return;
    case Json::value_t::string:
        writeString(out, value.get_ref<const std::string &>());
        return;
    case Json::value_t::binary:
        throw JsonError("Binary values cannot be written as JSON.");
    case Json::value_t::array: {
        out.push_back('[');
        bool first = true;
        for (const Json &element : value) {
            if (!first) {
                out.push_back(',');
            }
            first = false;
            writeValue(out, element, order);
        }
        out.push_back(']');
        return;
    }
    case Json::value_t::object: {
        std::vector<std::pair<const std::string *, const Json *>> members;
        members.reserve(value.size());
        for (auto it = value.begin(); it != value.end(); ++it) {
            members.emplace_back(&it.key(), &it.value());
        }
        if (order == JsonKeyOrder::Sorted) {
            std::sort(members.begin(), members.end(), [](const auto &a, const auto &b) {
                return *a.first < *b.first;
            });
        }
        out.push_back('{');
        bool first = true;
        for (const auto &[key, member] : members) {
            if (!first) {
                out.push_back(',');
            }
            first = false;
            writeString(out, *key);
            out.push_back(':');
            writeValue(out, *member, order);
        }
        out.push_back('}');
        return;
    }
    }
}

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
    if (!std::isfinite(value)) {
        throw JsonError("Unable to encode a non-finite number as JSON.");
    }
    return formatFinite(value);
}

std::string writeJson(const Json &value, JsonKeyOrder order)
{
    std::string out;
    writeValue(out, value, order);
    return out;
}

namespace {

// Builds the tree itself: nlohmann's callback parser is quadratic on long arrays, and
// duplicate keys must be seen before the DOM parser would silently merge them.
class StrictBuilder
{
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    Json result;

    bool null()
    {
        put(Json(nullptr));
        return true;
    }
    bool boolean(bool v)
    {
        put(Json(v));
        return true;
    }
    bool number_integer(number_integer_t v)
    {
        put(Json(v));
        return true;
    }
    bool number_unsigned(number_unsigned_t v)
    {
        put(Json(v));
        return true;
    }
    bool number_float(number_float_t v, const string_t &)
    {
        if (!std::isfinite(v)) {
            throw JsonError("A number in the JSON text is out of range.");
        }
        put(Json(v));
        return true;
    }
    bool string(string_t &v)
    {
        put(Json(std::move(v)));
        return true;
    }
    bool binary(binary_t &) { throw JsonError("Binary values are not JSON."); }
    bool start_object(std::size_t)
    {
        Json *object = put(Json::object());
        m_open.push_back({object, std::set<std::string>{}, {}});
        return true;
    }
    bool key(string_t &k)
    {
        if (!m_open.back().keys->insert(k).second) {
            throw JsonError("Duplicate key \"" + k + "\" in a JSON object.");
        }
        m_open.back().pendingKey = std::move(k);
        return true;
    }
    bool end_object()
    {
        m_open.pop_back();
        return true;
    }
    bool start_array(std::size_t)
    {
        Json *array = put(Json::array());
        m_open.push_back({array, std::nullopt, {}});
        return true;
    }
    bool end_array()
    {
        m_open.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &)
    {
        throw JsonError("The data couldn't be read because it isn't in the correct format.");
    }

private:
    struct Open
    {
        Json *container;
        std::optional<std::set<std::string>> keys;
        std::string pendingKey;
    };

    Json *put(Json value)
    {
        if (m_open.empty()) {
            result = std::move(value);
            return &result;
        }
        Open &top = m_open.back();
        if (top.keys) {
            return &((*top.container)[top.pendingKey] = std::move(value));
        }
        top.container->push_back(std::move(value));
        return &top.container->back();
    }

    std::vector<Open> m_open;
};

} // namespace

Json parseJson(std::string_view text)
{
    StrictBuilder builder;
    try {
        Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const nlohmann::json::exception &) {
        throw JsonError("The data couldn't be read because it isn't in the correct format.");
    }
    return std::move(builder.result);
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
