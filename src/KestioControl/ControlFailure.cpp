#include "KestioControl/ControlFailure.h"

#include <array>
#include <cerrno>
#include <ostream>
#include <string_view>

namespace kestio {

namespace {

constexpr const char *kHelpRecovery = "Run kestio --help for accepted arguments.";

struct TransportCode
{
    const char *code;
    const char *message;
    const char *recovery;
};

constexpr TransportCode kDenied{"automation_denied",
                                "The session bus denied permission to control Kestio.",
                                "Run the CLI as the user who runs Kestio."};
constexpr TransportCode kTimeout{
    "host_timeout",
    "Kestio did not reply before the timeout.",
    "Check the recording by its session ID or inspect the project before retrying."};
constexpr TransportCode kUnhandled{"event_unhandled",
                                   "Kestio has not registered the control event.",
                                   "Use the CLI from the same Kestio.app."};
constexpr TransportCode kUnavailable{"host_unavailable",
                                     "The Kestio process could not be reached.",
                                     "Check that the bundled Kestio.app can launch."};

struct NamedCode
{
    std::string_view name;
    const TransportCode *code;
};

// The bus errors that mean something to the channel; every other one is
// "transport_failed". A name the bus has no owner for, or an object or method the
// studio has not exported yet, is the studio still starting: the handshake retries.
constexpr std::array kByName{
    NamedCode{"org.freedesktop.DBus.Error.AccessDenied", &kDenied},
    NamedCode{"org.freedesktop.DBus.Error.AuthFailed", &kDenied},
    NamedCode{"org.freedesktop.DBus.Error.InteractiveAuthorizationRequired", &kDenied},
    NamedCode{"org.freedesktop.DBus.Error.NoReply", &kTimeout},
    NamedCode{"org.freedesktop.DBus.Error.Timeout", &kTimeout},
    NamedCode{"org.freedesktop.DBus.Error.TimedOut", &kTimeout},
    NamedCode{"org.freedesktop.DBus.Error.ServiceUnknown", &kUnhandled},
    NamedCode{"org.freedesktop.DBus.Error.NameHasNoOwner", &kUnhandled},
    NamedCode{"org.freedesktop.DBus.Error.UnknownObject", &kUnhandled},
    NamedCode{"org.freedesktop.DBus.Error.UnknownInterface", &kUnhandled},
    NamedCode{"org.freedesktop.DBus.Error.UnknownMethod", &kUnhandled},
    NamedCode{"org.freedesktop.DBus.Error.Disconnected", &kUnavailable},
    NamedCode{"org.freedesktop.DBus.Error.NoServer", &kUnavailable},
    NamedCode{"org.freedesktop.DBus.Error.NoNetwork", &kUnavailable},
};

// Local failures that carry no error name.
const TransportCode *codeForErrno(int errorNumber)
{
    switch (errorNumber) {
    case EACCES:
    case EPERM:
        return &kDenied;
    case ETIMEDOUT:
        return &kTimeout;
    case ECONNREFUSED:
    case ECONNRESET:
    case ENOTCONN:
    case EPIPE:
    case ENOENT:
        return &kUnavailable;
    default:
        return nullptr;
    }
}

} // namespace

ControlFailure::ControlFailure(std::string code,
                               std::string message,
                               std::optional<std::string> recovery)
    : m_code(std::move(code))
    , m_message(std::move(message))
    , m_recovery(std::move(recovery))
{}

ControlFailure ControlFailure::usage(std::string message)
{
    return {"invalid_arguments", std::move(message), kHelpRecovery};
}

ControlFailure ControlFailure::malformedMessage()
{
    return {"malformed_message", "Kestio received an invalid control message."};
}

ControlFailure ControlFailure::incompatibleVersion()
{
    return {"incompatible_version",
            "The CLI and Kestio use different protocol versions.",
            "Run the CLI bundled with the installed Kestio.app."};
}

ControlFailure ControlFailure::transport(const TransportError &error)
{
    const TransportCode *found = nullptr;
    if (!error.name.empty()) {
        for (const NamedCode &entry : kByName) {
            if (entry.name == error.name) {
                found = entry.code;
                break;
            }
        }
    } else {
        found = codeForErrno(error.errorNumber);
    }
    if (found != nullptr) {
        return {found->code, found->message, found->recovery};
    }
    return {"transport_failed",
            "D-Bus call failed (" + (error.name.empty() ? std::string("local") : error.name) + " "
                + std::to_string(error.errorNumber) + "): " + error.message};
}

void PrintTo(const ControlFailure &failure, std::ostream *out)
{
    *out << "ControlFailure{" << failure.code() << ", \"" << failure.message() << "\"";
    if (failure.recovery()) {
        *out << ", \"" << *failure.recovery() << "\"";
    }
    *out << "}";
}

} // namespace kestio
