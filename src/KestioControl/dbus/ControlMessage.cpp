#include "dbus/ControlMessage.h"

#include <KestioControl/ControlFailure.h>
#include <KestioControl/ControlRequest.h>

namespace kestio::dbus {

std::string ControlMessage::payload(sd_bus_message *message)
{
    if (message == nullptr || sd_bus_message_has_signature(message, "ay") <= 0) {
        throw ControlFailure::malformedMessage();
    }
    const void *data = nullptr;
    std::size_t size = 0;
    if (sd_bus_message_read_array(message, 'y', &data, &size) < 0
        || size > ControlRequest::kMaxMessageSize) {
        throw ControlFailure::malformedMessage();
    }
    return size == 0 ? std::string() : std::string(static_cast<const char *>(data), size);
}

} // namespace kestio::dbus
