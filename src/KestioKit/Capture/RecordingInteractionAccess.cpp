#include "atspi/Client.h"

#include <KestioCapture/RecordingInteractionAccess.h>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace kestio::RecordingInteractionAccess {

namespace {

constexpr std::chrono::milliseconds kCheckTimeout{500};

struct ConnectionClose
{
    void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
};

bool accessibilityBusAnswers()
{
    return atspi::Client::open(kCheckTimeout) != nullptr;
}

} // namespace

bool canObserveKeyboard()
{
    std::unique_ptr<xcb_connection_t, ConnectionClose> connection(xcb_connect(nullptr, nullptr));
    if (!connection || xcb_connection_has_error(connection.get())) {
        return false;
    }
    const xcb_query_extension_reply_t *extension =
        xcb_get_extension_data(connection.get(), &xcb_input_id);
    if (!extension || !extension->present) {
        return false;
    }
    xcb_input_xi_query_version_reply_t *reply =
        xcb_input_xi_query_version_reply(connection.get(),
                                         xcb_input_xi_query_version(connection.get(), 2, 1),
                                         nullptr);
    if (!reply) {
        return false;
    }
    const bool enough =
        reply->major_version > 2 || (reply->major_version == 2 && reply->minor_version >= 1);
    std::free(reply);
    return enough;
}

bool hasAccessibilityAccess()
{
    return atspi::status::isEnabled().value_or(false) && accessibilityBusAnswers();
}

bool requestKeyboardAccess()
{
    return canObserveKeyboard();
}

bool requestAccessibilityAccess()
{
    if (atspi::status::isEnabled() != true) {
        atspi::status::enable();
    }
    return hasAccessibilityAccess();
}

std::function<bool(bool prompt)> keyboardPermission()
{
    return [](bool prompt) {
        return prompt ? requestKeyboardAccess() : canObserveKeyboard();
    };
}

std::function<bool(bool prompt)> accessibilityPermission()
{
    return [](bool prompt) {
        return prompt ? requestAccessibilityAccess() : hasAccessibilityAccess();
    };
}

} // namespace kestio::RecordingInteractionAccess
