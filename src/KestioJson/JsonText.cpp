#include "KestioJson/JsonText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

namespace kestio {

namespace {

using Json = nlohmann::ordered_json;

// Doubles above this magnitude are written with an exponent, as are those below 1e-4;
// the layout every stored document and control message has used.
constexpr double kDecimalLimit = 18014398509481984.0; // 2^54

constexpr const char *kTooDeepFailure = "The JSON text is nested too deeply.";

constexpr const char *kSyntaxFailure =
    "The data couldn't be read because it isn't in the correct format.";

std::string formatFinite(double value)
{
    if (value == 0) {
        // "-0" would read back as the integer 0 and lose the sign.
        return std::signbit(value) ? "-0.0" : "0";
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

void writeString(std::string &out, std::string_view s, JsonTextInvalidUtf8 invalidUtf8)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t plain = 0; // start of the run of bytes written as they are
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const std::size_t length = utf8SequenceLength(s, i);
            if (length != 0) {
                i += length;
                continue;
            }
            if (invalidUtf8 == JsonTextInvalidUtf8::Refuse) {
                throw JsonTextError(JsonTextFault::InvalidUtf8,
                                    "Unable to encode a string that is not UTF-8 as JSON.");
            }
            out.append(s, plain, i - plain);
            out += "\xEF\xBF\xBD";
            plain = ++i;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\' && c != '/') {
            ++i;
            continue;
        }
        out.append(s, plain, i - plain);
        plain = ++i;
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
            out += "\\u00";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    out.append(s, plain, s.size() - plain);
    out.push_back('"');
}

class Writer
{
public:
    Writer(JsonTextKeyOrder order, JsonTextInvalidUtf8 invalidUtf8)
        : m_order(order)
        , m_invalidUtf8(invalidUtf8)
    {}

    void write(const Json &value)
    {
        if (value.is_structured()) {
            if (m_depth == kJsonTextMaxDepth) {
                throw JsonTextError(JsonTextFault::TooDeep, kTooDeepFailure);
            }
            ++m_depth;
            writeStructured(value);
            --m_depth;
            return;
        }
        switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            m_out += "null";
            return;
        case Json::value_t::boolean:
            m_out += value.get<bool>() ? "true" : "false";
            return;
        case Json::value_t::number_integer:
            m_out += std::to_string(value.get<std::int64_t>());
            return;
        case Json::value_t::number_unsigned:
            m_out += std::to_string(value.get<std::uint64_t>());
            return;
        case Json::value_t::number_float:
            m_out += formatJsonTextNumber(value.get<double>());
            return;
        case Json::value_t::string:
            writeString(m_out, value.get_ref<const std::string &>(), m_invalidUtf8);
            return;
        case Json::value_t::binary:
            throw JsonTextError(JsonTextFault::BinaryValue,
                                "Binary values cannot be written as JSON.");
        case Json::value_t::array:
        case Json::value_t::object:
            return;
        }
    }

    std::string take() { return std::move(m_out); }

private:
    void writeStructured(const Json &value)
    {
        if (value.is_array()) {
            m_out.push_back('[');
            bool first = true;
            for (const Json &element : value) {
                if (!first) {
                    m_out.push_back(',');
                }
                first = false;
                write(element);
            }
            m_out.push_back(']');
            return;
        }
        m_out.push_back('{');
        if (m_order == JsonTextKeyOrder::Sorted) {
            writeSortedMembers(value);
        } else {
            for (auto it = value.begin(); it != value.end(); ++it) {
                writeMember(it.key(), it.value(), it == value.begin());
            }
        }
        m_out.push_back('}');
    }

    void writeSortedMembers(const Json &object)
    {
        std::vector<std::pair<const std::string *, const Json *>> members;
        members.reserve(object.size());
        for (auto it = object.begin(); it != object.end(); ++it) {
            members.emplace_back(&it.key(), &it.value());
        }
        std::sort(members.begin(), members.end(), [](const auto &a, const auto &b) {
            return *a.first < *b.first;
        });
        bool first = true;
        for (const auto &[key, member] : members) {
            writeMember(*key, *member, first);
            first = false;
        }
    }

    void writeMember(const std::string &key, const Json &member, bool first)
    {
        if (!first) {
            m_out.push_back(',');
        }
        writeString(m_out, key, m_invalidUtf8);
        m_out.push_back(':');
        write(member);
    }

    JsonTextKeyOrder m_order;
    JsonTextInvalidUtf8 m_invalidUtf8;
    std::size_t m_depth = 0;
    std::string m_out;
};

// Builds the tree itself: nlohmann's callback parser is quadratic on long arrays, and
// duplicate keys must be seen before the DOM parser would silently merge them. Each
// container is finished on its own and only then moved into its parent, so no subtree is
// ever copied: the members of an ordered_json object are pairs with a const key, which a
// growing member vector copies (recursively) instead of moving.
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
            throw JsonTextError(JsonTextFault::NumberOutOfRange,
                                "A number in the JSON text is out of range.");
        }
        put(Json(v));
        return true;
    }
    bool string(string_t &v)
    {
        put(Json(std::move(v)));
        return true;
    }
    bool binary(binary_t &)
    {
        throw JsonTextError(JsonTextFault::BinaryValue, "Binary values are not JSON.");
    }
    bool start_object(std::size_t)
    {
        open(true);
        return true;
    }
    bool key(string_t &k)
    {
        if (!m_open.back().keys.insert(k).second) {
            throw JsonTextError(JsonTextFault::DuplicateKey,
                                "Duplicate key \"" + k + "\" in a JSON object.");
        }
        m_open.back().pendingKey = std::move(k);
        return true;
    }
    bool end_object()
    {
        Open &top = m_open.back();
        Json object = Json::object();
        // The underlying vector, filled in place: the keys are already known to differ, and
        // reserving first means no member is ever relocated.
        auto &members =
            static_cast<Json::object_t::Container &>(object.get_ref<Json::object_t &>());
        members.reserve(top.members.size());
        for (auto &[k, v] : top.members) {
            members.emplace_back(std::move(k), std::move(v));
        }
        m_open.pop_back();
        put(std::move(object));
        return true;
    }
    bool start_array(std::size_t)
    {
        open(false);
        return true;
    }
    bool end_array()
    {
        Json array = std::move(m_open.back().array);
        m_open.pop_back();
        put(std::move(array));
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &)
    {
        throw JsonTextError(JsonTextFault::Syntax, kSyntaxFailure);
    }

private:
    struct Open
    {
        bool isObject = false;
        Json array;
        std::vector<std::pair<std::string, Json>> members;
        std::set<std::string> keys;
        std::string pendingKey;
    };

    void open(bool isObject)
    {
        if (m_open.size() == kJsonTextMaxDepth) {
            throw JsonTextError(JsonTextFault::TooDeep, kTooDeepFailure);
        }
        Open &top = m_open.emplace_back();
        top.isObject = isObject;
        if (!isObject) {
            top.array = Json::array();
        }
    }

    void put(Json value)
    {
        if (m_open.empty()) {
            result = std::move(value);
            return;
        }
        Open &top = m_open.back();
        if (top.isObject) {
            top.members.emplace_back(std::move(top.pendingKey), std::move(value));
        } else {
            top.array.push_back(std::move(value));
        }
    }

    // Growth of the stack moves the open containers, never copies them.
    static_assert(std::is_nothrow_move_constructible_v<Open>);
    std::vector<Open> m_open;
};

} // namespace

std::string formatJsonTextNumber(double value)
{
    if (!std::isfinite(value)) {
        throw JsonTextError(JsonTextFault::NonFiniteNumber,
                            "Unable to encode a non-finite number as JSON.");
    }
    return formatFinite(value);
}

std::string
writeJsonText(const Json &value, JsonTextKeyOrder order, JsonTextInvalidUtf8 invalidUtf8)
{
    Writer writer(order, invalidUtf8);
    writer.write(value);
    return writer.take();
}

Json parseJsonText(std::string_view text)
{
    // nlohmann's lexer takes a NUL byte for the end of the input and would ignore the rest;
    // a raw NUL is never valid JSON anywhere, not even inside a string.
    if (text.find('\0') != std::string_view::npos) {
        throw JsonTextError(JsonTextFault::Syntax, kSyntaxFailure);
    }
    StrictBuilder builder;
    try {
        Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const nlohmann::json::exception &) {
        throw JsonTextError(JsonTextFault::Syntax, kSyntaxFailure);
    }
    return std::move(builder.result);
}

bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = utf8SequenceLength(text, i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

} // namespace kestio
