#pragma once

#include <KestioDomain/Geometry.h>
#include <KestioDomain/InteractionSample.h>

#include <chrono>
#include <memory>
#include <optional>

#include <sys/types.h>

// The interaction recorder's read-only way into other applications' user interfaces over
// the accessibility bus: the cursor shape an element calls for, an application's keyboard
// focus (window, caret, selection, field), and the text field a click landed in.
// Coordinates are X screen pixels. Confined to the thread that made it (it owns that
// thread's connection to the accessibility bus, opened on first use); every call is
// bounded by the time-out given at construction.
namespace kestio {

namespace atspi {
class Client;
}

class InteractionAccessibility
{
public:
    struct Focus
    {
        std::optional<Rect> windowFrame;
        std::optional<Point> caretPoint;
        std::optional<Rect> fieldFrame;
        std::optional<Rect> selectedBounds;
        bool isSecure = false;
        bool isVerifiedControl = false;
        bool isEditableText = false;

        friend bool operator==(const Focus &, const Focus &) = default;
    };

    // The recorder's main-thread time-out.
    static constexpr std::chrono::milliseconds kMainThreadTimeout{35};

    explicit InteractionAccessibility(std::chrono::microseconds callTimeout = kMainThreadTimeout);
    ~InteractionAccessibility();
    InteractionAccessibility(const InteractionAccessibility &) = delete;
    InteractionAccessibility &operator=(const InteractionAccessibility &) = delete;

    // Hand or I-beam from the element under the point and up to two ancestors.
    std::optional<DemoCursorShape> cursor(Point screenPoint, std::optional<pid_t> owner);
    // With a click point, the focus counts only when the click hit it and it shows a
    // caret, a selection or has a text role.
    std::optional<Focus> focus(pid_t process, std::optional<Point> click = std::nullopt);
    // The focus when the click went into it, else the editable text field under the click.
    std::optional<Focus> textTarget(pid_t process, Point click);
    // The frame of the application's active window.
    std::optional<Rect> focusedWindowFrame(pid_t process);

private:
    atspi::Client *client();

    std::chrono::microseconds m_timeout;
    std::unique_ptr<atspi::Client> m_client;
    bool m_opened = false;
};

} // namespace kestio
