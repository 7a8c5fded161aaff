#pragma once

#include <KestioDomain/Json.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace kestio {

// What to record: one window, one running application or a whole display.
struct RecordingPrimary
{
    // The payloads carry no member initialisers so the variant stays default-constructible
    // inside this class; a default primary is window 0.
    struct Window
    {
        std::uint32_t windowID;
        friend bool operator==(const Window &, const Window &) = default;
    };
    struct Application
    {
        std::int32_t processID;
        friend bool operator==(const Application &, const Application &) = default;
    };
    struct Display
    {
        std::uint32_t displayID;
        friend bool operator==(const Display &, const Display &) = default;
    };

    std::variant<Window, Application, Display> value;

    static RecordingPrimary window(std::uint32_t windowID) { return {Window{windowID}}; }
    static RecordingPrimary application(std::int32_t processID) { return {Application{processID}}; }
    static RecordingPrimary display(std::uint32_t displayID) { return {Display{displayID}}; }

    friend bool operator==(const RecordingPrimary &, const RecordingPrimary &) = default;
};

// The choice of one recording, from the studio's pickers or an agent's source token.
// The expected fields keep an agent from recording a source that changed hands since it
// listed the sources.
struct RecordingSelection
{
    RecordingPrimary primary;
    // The display the recording is made on; for a display primary the same display.
    std::uint32_t displayID = 0;
    // Recorded together with a window or application primary; studio pickers only.
    std::optional<std::int32_t> additionalAppPID;
    // Window primary chosen by an agent: the owner when the agent listed the sources.
    std::optional<std::int32_t> expectedOwnerPID;
    // Application primary chosen by an agent: its bundle identifier back then.
    std::optional<std::string> expectedBundleIdentifier;

    friend bool operator==(const RecordingSelection &, const RecordingSelection &) = default;
};

// {"window"|"application"|"display": {"_0": n}}; numbers range-checked on reading.
Json toJson(const RecordingPrimary &primary);
RecordingPrimary recordingPrimaryFromJson(const Json &json);
// Absent optionals are left out; on reading a missing or null optional is absent.
// Readers throw JsonError.
Json toJson(const RecordingSelection &selection);
RecordingSelection recordingSelectionFromJson(const Json &json);

} // namespace kestio

template<>
struct std::hash<kestio::RecordingPrimary>
{
    std::size_t operator()(const kestio::RecordingPrimary &primary) const noexcept;
};

template<>
struct std::hash<kestio::RecordingSelection>
{
    std::size_t operator()(const kestio::RecordingSelection &selection) const noexcept;
};
