#include "ControlJson.h"

#include <KestioControl/ControlReply.h>

#include <charconv>
#include <cmath>
#include <set>
#include <vector>

namespace kestio::detail {

namespace {

// Magnitudes above 2^54 and below 1e-4 are written with an exponent, the layout of
// every other Kestio writer.
constexpr double kDecimalLimit = 18014398509481984.0;

std::string formatNumber(double value)
{
    if (!std::isfinite(value)) {
        throw ControlEncodingError("Unable to encode a non-finite number as JSON.");
    }
    if (value == 0) {
        return std::signbit(value) ? "-0" : "0";
    }
    char buffer[64];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const bool negative = text.front() == '-';
    const std::size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0))) {
        if (c != '.') {
            digits.push_back(c);
        }
    }
    int exponent = 0;
    const std::string_view exponentText = text.substr(e + 1);
    std::from_chars(exponentText.data() + (exponentText.front() == '+' ? 1 : 0),
                    exponentText.data() + exponentText.size(),
                    exponent);

    std::string out = negative ? "-" : "";
    if (exponent < -4 || std::fabs(value) > kDecimalLimit) {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        const int magnitude = std::abs(exponent);
        out += exponent < 0 ? "e-" : "e+";
        if (magnitude < 10) {
            out += '0';
        }
        out += std::to_string(magnitude);
        return out;
    }
    const auto count = static_cast<int>(digits.size());
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    } else if (exponent + 1 >= count) {
        out += digits;
        out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
    } else {
        out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
        out += '.';
        out.append(digits, static_cast<std::size_t>(exponent + 1));
    }
    return out;
}

void writeString(std::string &out, std::string_view s)
{
    static constexpr char kHex[] = "0123456789abcdef";
    if (!isValidUtf8(s)) {
        throw ControlEncodingError("Unable to encode a string that is not UTF-8 as JSON.");
    }
    out += '"';
    std::size_t plain = 0; // start of the run of bytes written as they are
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c != '/') {
            continue;
        }
        out.append(s, plain, i - plain);
        plain = i + 1;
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
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    out.append(s, plain, s.size() - plain);
    out += '"';
}

void writeValue(std::string &out, const ControlJson &value)
{
    switch (value.type()) {
    case ControlJson::value_t::null:
    case ControlJson::value_t::discarded:
        out += "null";
        return;
    case ControlJson::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case ControlJson::value_t::number_integer:
        out += std::to_string(value.get<std::int64_t>());
        return;
    case ControlJson::value_t::number_unsigned:
        out += std::to_string(value.get<std::uint64_t>());
        return;
    case ControlJson::value_t::number_float:
        out += formatNumber(value.get<double>());
        return;
    case ControlJson::value_t::string:
        writeString(out, value.get_ref<const std::string &>());
        return;
    case ControlJson::value_t::binary:
        throw ControlEncodingError("Unable to encode binary data as JSON.");
    case ControlJson::value_t::array: {
        out += '[';
        bool first = true;
        for (const ControlJson &element : value) {
            if (!first) {
                out += ',';
            }
            first = false;
            writeValue(out, element);
        }
        out += ']';
        return;
    }
    case ControlJson::value_t::object: {
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first) {
                out += ',';
            }
            first = false;
            writeString(out, it.key());
            out += ':';
            writeValue(out, it.value());
        }
        out += '}';
        return;
    }
    }
}

} // namespace

bool isValidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (i + length > s.size()) {
            return false;
        }
        const auto second = static_cast<unsigned char>(s[i + 1]);
        if (second < low || second > high) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            if (next < 0x80 || next > 0xBF) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

std::string writeControlJson(const ControlJson &value)
{
    std::string out;
    writeValue(out, value);
    return out;
}

std::optional<ControlJson> parseControlJson(std::string_view text)
{
    // The keys seen in each open object; arrays hold an empty slot to keep depth aligned.
    std::vector<std::optional<std::set<std::string>>> open;
    bool refused = false;
    const auto callback = [&](int, ControlJson::parse_event_t event, ControlJson &parsed) {
        switch (event) {
        case ControlJson::parse_event_t::object_start:
            open.emplace_back(std::set<std::string>{});
            break;
        case ControlJson::parse_event_t::array_start:
            open.emplace_back(std::nullopt);
            break;
        case ControlJson::parse_event_t::object_end:
        case ControlJson::parse_event_t::array_end:
            if (!open.empty()) {
                open.pop_back();
            }
            break;
        case ControlJson::parse_event_t::key:
            if (!open.empty() && open.back()
                && !open.back()->insert(parsed.get<std::string>()).second) {
                refused = true;
            }
            break;
        case ControlJson::parse_event_t::value:
            if (parsed.is_number_float() && !std::isfinite(parsed.get<double>())) {
                refused = true;
            }
            break;
        }
        return true;
    };
    try {
        ControlJson value = ControlJson::parse(text.begin(), text.end(), callback);
        if (refused) {
            return std::nullopt;
        }
        return value;
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
}

} // namespace kestio::detail
