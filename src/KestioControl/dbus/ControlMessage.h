#pragma once

#include <systemd/sd-bus.h>

#include <string>

namespace kestio::dbus {

// The reader of a control message from a call or a reply on the bus, shared by the
// server and the client. Stateless; any thread that owns the message.
class ControlMessage
{
public:
    // The bytes of a message whose whole body is one "ay" of at most
    // ControlRequest::kMaxMessageSize bytes; the size is read before anything is copied.
    // Throws "malformed_message" otherwise.
    static std::string payload(sd_bus_message *message);
};

// Unreferences an sd-bus message when it goes out of scope.
struct MessageRef
{
    sd_bus_message *message = nullptr;
    MessageRef() = default;
    explicit MessageRef(sd_bus_message *m)
        : message(m)
    {}
    ~MessageRef() { sd_bus_message_unref(message); }
    MessageRef(const MessageRef &) = delete;
    MessageRef &operator=(const MessageRef &) = delete;
    MessageRef(MessageRef &&) = delete;
    MessageRef &operator=(MessageRef &&) = delete;
};

// Frees an sd-bus error when it goes out of scope.
struct ErrorRef
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ErrorRef() = default;
    ~ErrorRef() { sd_bus_error_free(&error); }
    ErrorRef(const ErrorRef &) = delete;
    ErrorRef &operator=(const ErrorRef &) = delete;
    ErrorRef(ErrorRef &&) = delete;
    ErrorRef &operator=(ErrorRef &&) = delete;
};

} // namespace kestio::dbus
