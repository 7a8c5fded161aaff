#pragma once

#include <KestioApplication/RecordingSelection.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestio {

// The content of a capture token: what an agent names to record, as "sources" listed it.
// The token text is this value's sorted-key JSON in standard Base64; the studio keeps
// nothing between listing and recording, and the capture side checks the expected owner
// and bundle when the recording starts. A plain value, any thread.
struct CaptureToken
{
    // The one text of every refused token.
    static constexpr std::string_view kInvalidMessage =
        "来源标识无效。请运行 kestio sources 并选择当前来源。";
    // Longest token text read, in bytes, inclusive.
    static constexpr std::size_t kMaxTextBytes = 4096;

    // "window", "application" or "display".
    std::string type;
    std::uint32_t display = 0;
    std::optional<std::uint32_t> window;
    std::optional<std::int32_t> pid;
    std::optional<std::string> bundle;

    friend bool operator==(const CaptureToken &, const CaptureToken &) = default;

    // Base64 of {"bundle","display","pid","type","window"} (absent ones left out). Throws
    // JsonError when the bundle cannot be written.
    std::string text() const;

    // The selection a token names: no additional application, its pid and bundle as the
    // expectations. Throws the "invalid_source" ControlFailure for every refusal.
    static RecordingSelection parse(const std::optional<std::string> &text);
};

// RFC 4648 standard alphabet with padding.
std::string base64Encoded(std::string_view bytes);
// Strict: the standard alphabet only, a length that is a multiple of four, padding only as
// the last one or two characters and zero bits behind the last byte; nothing otherwise.
std::optional<std::string> base64Decoded(std::string_view text);

} // namespace kestio
