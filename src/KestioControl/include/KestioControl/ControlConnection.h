#pragma once

#include <KestioControl/ControlReply.h>
#include <KestioControl/ControlRequest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <sys/types.h>

namespace kestio {

// One connection of the tool to the session bus, for sending control requests and
// asking the bus about names. Every failure is a ControlFailure, bus errors mapped by
// ControlFailure::transport. One thread at a time; owns its bus connection.
class ControlConnection
{
public:
    // Throws "host_unavailable" when there is no session bus.
    static ControlConnection session();

    ~ControlConnection();
    ControlConnection(const ControlConnection &) = delete;
    ControlConnection &operator=(const ControlConnection &) = delete;
    ControlConnection(ControlConnection &&) noexcept;
    ControlConnection &operator=(ControlConnection &&) noexcept;

    struct Answer
    {
        ControlReply reply;
        // The unique bus name of the connection that answered.
        std::string sender;
    };

    // Sends one request and waits at most `timeout` for its reply. A reply that never
    // comes because the receiver went away is "host_unavailable"; one that is late is
    // "host_timeout".
    Answer send(const ControlRequest &request,
                const std::string &destination,
                std::chrono::microseconds timeout);

    // Asks the studio at `destination` (its well-known or unique name) to show itself
    // with org.freedesktop.Application's Activate. Throws the call's ControlFailure.
    void activate(const std::string &destination, std::chrono::microseconds timeout);

    // The unique name owning `name`, or nothing when it has no owner.
    std::optional<std::string> nameOwner(const std::string &name);
    // The process of a connection, or nothing when the bus does not know it.
    std::optional<pid_t> processOf(const std::string &uniqueName);

    struct Bus;

private:
    explicit ControlConnection(std::unique_ptr<Bus> bus);
    std::unique_ptr<Bus> m_bus;
};

} // namespace kestio
