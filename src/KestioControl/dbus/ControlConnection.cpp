#include "KestioControl/ControlConnection.h"

#include "SystemError.h"
#include "dbus/ControlMessage.h"

#include <KestioControl/ControlChannel.h>
#include <KestioControl/ControlFailure.h>

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>

namespace kestio {

namespace {

constexpr std::string_view kNoReply = "org.freedesktop.DBus.Error.NoReply";
constexpr std::string_view kDisconnected = "org.freedesktop.DBus.Error.Disconnected";

// How early a "no reply" must come to mean that the receiver went away rather than
// that the time-out expired.
constexpr std::chrono::milliseconds kTimeoutSlack{20};

ControlFailure::TransportError transportError(const sd_bus_error &error, int r)
{
    return {error.name != nullptr ? error.name : "",
            -r,
            error.message != nullptr ? error.message : detail::systemErrorText(-r)};
}

bool isTimeout(const ControlFailure::TransportError &error)
{
    return error.name == kNoReply || error.name == "org.freedesktop.DBus.Error.Timeout"
           || error.name == "org.freedesktop.DBus.Error.TimedOut"
           || (error.name.empty() && error.errorNumber == ETIMEDOUT);
}

} // namespace

struct ControlConnection::Bus
{
    sd_bus *bus = nullptr;
    Bus() = default;
    ~Bus() { sd_bus_flush_close_unref(bus); }
    Bus(const Bus &) = delete;
    Bus &operator=(const Bus &) = delete;
    Bus(Bus &&) = delete;
    Bus &operator=(Bus &&) = delete;
};

ControlConnection::ControlConnection(std::unique_ptr<Bus> bus)
    : m_bus(std::move(bus))
{}

ControlConnection::~ControlConnection() = default;
ControlConnection::ControlConnection(ControlConnection &&) noexcept = default;
ControlConnection &ControlConnection::operator=(ControlConnection &&) noexcept = default;

ControlConnection ControlConnection::session()
{
    auto bus = std::make_unique<Bus>();
    const int r = sd_bus_open_user(&bus->bus);
    if (r < 0) {
        bus->bus = nullptr;
        throw ControlFailure::transport(
            {"org.freedesktop.DBus.Error.NoServer", -r, detail::systemErrorText(-r)});
    }
    return ControlConnection(std::move(bus));
}

ControlConnection::Answer ControlConnection::send(const ControlRequest &request,
                                                  const std::string &destination,
                                                  std::chrono::microseconds timeout)
{
    const std::string bytes = request.encoded();
    sd_bus_message *call = nullptr;
    int r = sd_bus_message_new_method_call(m_bus->bus,
                                           &call,
                                           destination.c_str(),
                                           kControlObjectPath,
                                           kControlInterface,
                                           kControlMethod);
    if (r < 0) {
        throw ControlFailure::transport({"", -r, detail::systemErrorText(-r)});
    }
    dbus::MessageRef owned(call);
    r = sd_bus_message_append_array(call, 'y', bytes.data(), bytes.size());
    if (r < 0) {
        throw ControlFailure::transport({"", -r, detail::systemErrorText(-r)});
    }
    // sd-bus reads 0 as its own 25 s default, so the time-out is always given.
    const auto usec = static_cast<std::uint64_t>(std::max<std::int64_t>(timeout.count(), 1));
    dbus::ErrorRef error;
    sd_bus_message *reply = nullptr;
    const auto started = std::chrono::steady_clock::now();
    r = sd_bus_call(m_bus->bus, call, usec, &error.error, &reply);
    if (r < 0) {
        ControlFailure::TransportError failure = transportError(error.error, r);
        const auto elapsed = std::chrono::steady_clock::now() - started;
        // The bus says "no reply" both when the time-out expires and when the receiver
        // disconnects without answering; only the clock tells them apart.
        if (isTimeout(failure) && elapsed + kTimeoutSlack < timeout) {
            failure.name = kDisconnected;
        }
        // A unique name without owner is a studio that went away, not one still starting.
        if (!destination.empty() && destination.front() == ':'
            && (failure.name == "org.freedesktop.DBus.Error.ServiceUnknown"
                || failure.name == "org.freedesktop.DBus.Error.NameHasNoOwner")) {
            failure.name = kDisconnected;
        }
        throw ControlFailure::transport(failure);
    }
    dbus::MessageRef ownedReply(reply);
    const char *sender = sd_bus_message_get_sender(reply);
    return {ControlReply::decode(dbus::ControlMessage::payload(reply)),
            sender != nullptr ? sender : ""};
}

void ControlConnection::activate(const std::string &destination, std::chrono::microseconds timeout)
{
    sd_bus_message *call = nullptr;
    // The studio serves it on the path of its well-known name, whatever name it is sent to.
    const std::string path = applicationObjectPath(kStudioBundleIdentifier);
    int r = sd_bus_message_new_method_call(m_bus->bus,
                                           &call,
                                           destination.c_str(),
                                           path.c_str(),
                                           kApplicationInterface,
                                           kActivateMethod);
    if (r < 0) {
        throw ControlFailure::transport({"", -r, detail::systemErrorText(-r)});
    }
    dbus::MessageRef owned(call);
    // No platform data: an empty a{sv}.
    r = sd_bus_message_open_container(call, 'a', "{sv}");
    if (r >= 0) {
        r = sd_bus_message_close_container(call);
    }
    if (r < 0) {
        throw ControlFailure::transport({"", -r, detail::systemErrorText(-r)});
    }
    const auto usec = static_cast<std::uint64_t>(std::max<std::int64_t>(timeout.count(), 1));
    dbus::ErrorRef error;
    sd_bus_message *reply = nullptr;
    r = sd_bus_call(m_bus->bus, call, usec, &error.error, &reply);
    if (r < 0) {
        throw ControlFailure::transport(transportError(error.error, r));
    }
    sd_bus_message_unref(reply);
}

std::optional<std::string> ControlConnection::nameOwner(const std::string &name)
{
    dbus::ErrorRef error;
    sd_bus_message *reply = nullptr;
    const int r = sd_bus_call_method(m_bus->bus,
                                     "org.freedesktop.DBus",
                                     "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus",
                                     "GetNameOwner",
                                     &error.error,
                                     &reply,
                                     "s",
                                     name.c_str());
    if (r < 0) {
        if (sd_bus_error_has_name(&error.error, "org.freedesktop.DBus.Error.NameHasNoOwner") > 0) {
            return std::nullopt;
        }
        throw ControlFailure::transport(transportError(error.error, r));
    }
    dbus::MessageRef owned(reply);
    const char *owner = nullptr;
    if (sd_bus_message_read(reply, "s", &owner) < 0 || owner == nullptr) {
        return std::nullopt;
    }
    return std::string(owner);
}

std::optional<pid_t> ControlConnection::processOf(const std::string &uniqueName)
{
    dbus::ErrorRef error;
    sd_bus_message *reply = nullptr;
    const int r = sd_bus_call_method(m_bus->bus,
                                     "org.freedesktop.DBus",
                                     "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus",
                                     "GetConnectionUnixProcessID",
                                     &error.error,
                                     &reply,
                                     "s",
                                     uniqueName.c_str());
    if (r < 0) {
        return std::nullopt;
    }
    dbus::MessageRef owned(reply);
    std::uint32_t pid = 0;
    if (sd_bus_message_read(reply, "u", &pid) < 0 || pid == 0) {
        return std::nullopt;
    }
    return static_cast<pid_t>(pid);
}

} // namespace kestio
