#include "KestioAppCore/SourceTokens.h"

#include <KestioControl/ControlFailure.h>
#include <KestioDomain/Json.h>

#include <array>

namespace kestio {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::uint8_t kNotInAlphabet = 0xFF;

constexpr std::array<std::uint8_t, 256> decodingTable()
{
    std::array<std::uint8_t, 256> table{};
    table.fill(kNotInAlphabet);
    for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> kDecoding = decodingTable();

ControlFailure invalidSource()
{
    return ControlFailure("invalid_source", std::string(CaptureToken::kInvalidMessage));
}

CaptureToken tokenFromJson(const Json &json)
{
    json::requireObject(json, "token");
    CaptureToken token;
    token.type = json::toString(json::requireMember(json, "type"), "type");
    token.display = json::toInt<std::uint32_t>(json::requireMember(json, "display"), "display");
    if (const Json *window = json::member(json, "window")) {
        token.window = json::toInt<std::uint32_t>(*window, "window");
    }
    if (const Json *pid = json::member(json, "pid")) {
        token.pid = json::toInt<std::int32_t>(*pid, "pid");
    }
    if (const Json *bundle = json::member(json, "bundle")) {
        token.bundle = json::toString(*bundle, "bundle");
    }
    return token;
}

// The members each type needs and refuses; nothing for an unknown type.
std::optional<RecordingPrimary> primaryOf(const CaptureToken &token)
{
    if (token.type == "window") {
        if (!token.window || !token.pid) {
            return std::nullopt;
        }
        return RecordingPrimary::window(*token.window);
    }
    if (token.type == "application") {
        if (!token.pid || !token.bundle || token.window) {
            return std::nullopt;
        }
        return RecordingPrimary::application(*token.pid);
    }
    if (token.type == "display") {
        if (token.window || token.pid || token.bundle) {
            return std::nullopt;
        }
        return RecordingPrimary::display(token.display);
    }
    return std::nullopt;
}

} // namespace

std::string base64Encoded(std::string_view bytes)
{
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group = (std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16)
                                    | (std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8)
                                    | std::uint32_t{static_cast<unsigned char>(bytes[i + 2])};
        text.push_back(kAlphabet[(group >> 18) & 0x3F]);
        text.push_back(kAlphabet[(group >> 12) & 0x3F]);
        text.push_back(kAlphabet[(group >> 6) & 0x3F]);
        text.push_back(kAlphabet[group & 0x3F]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t group = std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16;
        if (rest == 2) {
            group |= std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8;
        }
        text.push_back(kAlphabet[(group >> 18) & 0x3F]);
        text.push_back(kAlphabet[(group >> 12) & 0x3F]);
        text.push_back(rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=');
        text.push_back('=');
    }
    return text;
}

std::optional<std::string> base64Decoded(std::string_view text)
{
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    }
    const std::size_t symbols = text.size() - padding;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    int bits = 0;
    for (std::size_t i = 0; i < symbols; ++i) {
        const std::uint8_t value = kDecoding[static_cast<unsigned char>(text[i])];
        if (value == kNotInAlphabet) {
            // Also a "=" before the last two places.
            return std::nullopt;
        }
        group = (group << 6) | value;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((group >> bits) & 0xFF));
        }
    }
    // Bits left behind the last byte must be zero, so each byte string has one text.
    if ((group & ((1U << bits) - 1)) != 0) {
        return std::nullopt;
    }
    return bytes;
}

std::string CaptureToken::text() const
{
    Json json = Json::object();
    json["type"] = type;
    json["display"] = display;
    if (window) {
        json["window"] = *window;
    }
    if (pid) {
        json["pid"] = *pid;
    }
    if (bundle) {
        json["bundle"] = *bundle;
    }
    return base64Encoded(writeJson(json, JsonKeyOrder::Sorted));
}

RecordingSelection CaptureToken::parse(const std::optional<std::string> &text)
{
    if (!text || text->size() > kMaxTextBytes) {
        throw invalidSource();
    }
    const std::optional<std::string> bytes = base64Decoded(*text);
    if (!bytes) {
        throw invalidSource();
    }
    CaptureToken token;
    try {
        token = tokenFromJson(parseJson(*bytes));
    } catch (const JsonError &) {
        throw invalidSource();
    } catch (const nlohmann::ordered_json::exception &) {
        throw invalidSource();
    }
    const std::optional<RecordingPrimary> primary = primaryOf(token);
    if (!primary) {
        throw invalidSource();
    }
    RecordingSelection selection;
    selection.primary = *primary;
    selection.displayID = token.display;
    selection.expectedOwnerPID = token.pid;
    selection.expectedBundleIdentifier = token.bundle;
    return selection;
}

} // namespace kestio
