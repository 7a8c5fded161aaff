#pragma once

#include <KestioControl/ControlChannel.h>
#include <KestioControl/ControlReply.h>
#include <KestioControl/ControlRequest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestio {

// The tool's end of the control channel. For one request it checks the studio bundle
// that contains the tool, finds that studio on the session bus or launches it detached
// with kCliHostArgument, handshakes until it answers, and sends the request with the
// time-out of its command to the verified studio only. Runs on the calling thread and
// blocks it; keeps nothing between calls.
class ControlClient
{
public:
    struct Options
    {
        std::string bundleIdentifier = kStudioBundleIdentifier;
        // How long "event_unhandled" answers are retried, and how often.
        std::chrono::milliseconds handshakeWindow{5000};
        std::chrono::milliseconds retryInterval{100};
    };

    explicit ControlClient(std::filesystem::path appPath);
    ControlClient(std::filesystem::path appPath, Options options);

    // The studio's reply; a failure reply to the request itself is returned, not
    // thrown. Throws ControlFailure for everything else (no studio bundle, another copy
    // running, a failed handshake, a transport failure).
    ControlReply execute(const ControlRequest &request) const;

    // 3600 s for "project.export", 180 s for "record.stop", 60 s for every other one.
    static std::chrono::seconds replyTimeout(std::string_view command);

    // The CFBundleIdentifier of the bundle's Contents/Info.json, or nothing when the
    // file is missing, not a regular file, not a JSON object or has no such string.
    static std::optional<std::string> bundleIdentifier(const std::filesystem::path &appPath);

private:
    std::filesystem::path m_appPath;
    Options m_options;
};

} // namespace kestio
