#include "atspi/Client.h"

#include <KestioCapture/InteractionAccessibility.h>

#include <cmath>
#include <deque>

namespace kestio {

namespace {

using atspi::ObjectRef;
using atspi::Role;
using atspi::State;

constexpr int kCursorElements = 3;
constexpr int kHitElements = 8;
constexpr int kTargetElements = 12;
// Bounds on walks that the platform adds: a descent by point, a climb to the window and
// the search of the active window for the focused element when no other source knows it.
constexpr int kDescentSteps = 32;
constexpr int kWindowClimb = 32;
constexpr int kFocusSearchNodes = 128;

bool isTextRole(Role role, bool editable)
{
    switch (role) {
    case Role::Entry:
    case Role::PasswordText:
        return true;
    case Role::Text:
    case Role::ComboBox:
        return editable;
    default:
        return false;
    }
}

bool isControlRole(Role role)
{
    switch (role) {
    case Role::PushButton:
    case Role::PushButtonMenu:
    case Role::ToggleButton:
    case Role::RadioButton:
    case Role::CheckBox:
    case Role::MenuItem:
    case Role::CheckMenuItem:
    case Role::RadioMenuItem:
    case Role::Slider:
    case Role::Link:
    case Role::ComboBox:
        return true;
    default:
        return false;
    }
}

bool isHandRole(Role role)
{
    return role == Role::Link || role == Role::PushButton || role == Role::PushButtonMenu
           || role == Role::ComboBox;
}

bool isWindowRole(Role role)
{
    return role == Role::Frame || role == Role::Window || role == Role::Dialog;
}

std::optional<Rect> nonEmpty(std::optional<Rect> rect)
{
    if (!rect || !(rect->width() > 0) || !(rect->height() > 0)) {
        return std::nullopt;
    }
    return rect;
}

int pixel(double v)
{
    return static_cast<int>(std::floor(v));
}

// One query's walk over the tree of one application.
class Walker
{
public:
    Walker(atspi::Client &client, ObjectRef application)
        : m_client(client)
        , m_application(std::move(application))
    {}

    const ObjectRef &application() const { return m_application; }

    bool isText(const ObjectRef &object, Role role)
    {
        if (role == Role::Text || role == Role::ComboBox) {
            const std::optional<atspi::StateSet> states = m_client.states(object);
            return states && states->has(State::Editable);
        }
        return isTextRole(role, false);
    }

    // The application's frame containing the point (an active one first), then down by
    // GetAccessibleAtPoint.
    std::optional<ObjectRef> elementAt(Point point)
    {
        const std::optional<std::vector<ObjectRef>> frames = m_client.children(m_application);
        if (!frames) {
            return std::nullopt;
        }
        std::optional<ObjectRef> found;
        for (const ObjectRef &frame : *frames) {
            const std::optional<Rect> box = m_client.extents(frame);
            if (!box || !box->contains(point)) {
                continue;
            }
            const std::optional<atspi::StateSet> states = m_client.states(frame);
            if (states && states->has(State::Active)) {
                found = frame;
                break;
            }
            if (!found) {
                found = frame;
            }
        }
        if (!found) {
            return std::nullopt;
        }
        ObjectRef current = *found;
        for (int step = 0; step < kDescentSteps; ++step) {
            const std::optional<ObjectRef> next =
                m_client.accessibleAtPoint(current, pixel(point.x), pixel(point.y));
            if (!next || *next == current || next->bus != m_application.bus) {
                break;
            }
            current = *next;
        }
        return current;
    }

    std::optional<ObjectRef> activeWindow()
    {
        const std::optional<std::vector<ObjectRef>> frames = m_client.children(m_application);
        if (!frames) {
            return std::nullopt;
        }
        for (const ObjectRef &frame : *frames) {
            const std::optional<atspi::StateSet> states = m_client.states(frame);
            if (states && states->has(State::Active)) {
                return frame;
            }
        }
        return std::nullopt;
    }

    // The nearest frame, window or dialog above the element; a top-level child of the
    // application stands in when the toolkit gives its windows another role.
    std::optional<ObjectRef> windowOf(const ObjectRef &element)
    {
        ObjectRef current = element;
        for (int step = 0; step < kWindowClimb; ++step) {
            const std::optional<Role> role = m_client.role(current);
            if (role && isWindowRole(*role)) {
                return current;
            }
            const std::optional<ObjectRef> parent = m_client.parent(current);
            if (!parent || parent->bus != m_application.bus) {
                return std::nullopt;
            }
            if (*parent == m_application) {
                return current;
            }
            current = *parent;
        }
        return std::nullopt;
    }

    std::optional<ObjectRef> focused()
    {
        if (std::optional<ObjectRef> match = m_client.focusedMatch(m_application)) {
            return match;
        }
        if (std::optional<ObjectRef> cached = m_client.lastFocused(m_application.bus)) {
            const std::optional<atspi::StateSet> states = m_client.states(*cached);
            if (states && states->has(State::Focused)) {
                return cached;
            }
        }
        const std::optional<ObjectRef> window = activeWindow();
        if (!window) {
            return std::nullopt;
        }
        std::deque<ObjectRef> queue{*window};
        for (int visited = 0; !queue.empty() && visited < kFocusSearchNodes; ++visited) {
            const ObjectRef current = queue.front();
            queue.pop_front();
            const std::optional<atspi::StateSet> states = m_client.states(current);
            if (!states) {
                continue;
            }
            if (states->has(State::Focused)) {
                return current;
            }
            if (const auto children = m_client.children(current)) {
                queue.insert(queue.end(), children->begin(), children->end());
            }
        }
        return std::nullopt;
    }

    bool hit(const ObjectRef &element, Point click)
    {
        std::optional<ObjectRef> current = elementAt(click);
        for (int step = 0; current && step < kHitElements; ++step) {
            if (*current == element) {
                return true;
            }
            current = m_client.parent(*current);
        }
        return false;
    }

    // Caret from the character box at the caret offset: its left edge, or at the end of
    // the text the previous character's right edge; its vertical centre.
    std::optional<Point> caret(const ObjectRef &element)
    {
        const std::optional<int> offset = m_client.caretOffset(element);
        if (!offset || *offset < 0) {
            return std::nullopt;
        }
        const std::optional<int> count = m_client.characterCount(element);
        std::optional<Rect> box;
        bool atEnd = false;
        if (count && *offset >= *count && *offset > 0) {
            box = m_client.characterExtents(element, *offset - 1);
            atEnd = true;
        } else {
            box = m_client.characterExtents(element, *offset);
        }
        if (!box || !(box->height() > 0)) {
            return std::nullopt;
        }
        return Point{atEnd ? box->maxX() : box->minX(), box->midY()};
    }

    std::optional<Rect> selectionBounds(const ObjectRef &element, bool &hasRange)
    {
        hasRange = false;
        const std::optional<int> selections = m_client.selectionCount(element);
        if (!selections || *selections <= 0) {
            return std::nullopt;
        }
        const std::optional<std::pair<int, int>> range = m_client.selection(element, 0);
        if (!range || range->first == range->second) {
            return std::nullopt;
        }
        hasRange = true;
        const int start = std::min(range->first, range->second);
        const int end = std::max(range->first, range->second);
        return nonEmpty(m_client.rangeExtents(element, start, end));
    }

    std::optional<InteractionAccessibility::Focus> describe(const ObjectRef &element,
                                                            std::optional<Point> click)
    {
        const std::optional<Role> role = m_client.role(element);
        if (!role) {
            return std::nullopt;
        }
        InteractionAccessibility::Focus focus;
        focus.isSecure = *role == Role::PasswordText;
        const bool text = isText(element, *role);
        const bool control = isControlRole(*role);
        focus.isVerifiedControl = (text || control) && !focus.isSecure;
        if (!focus.isSecure) {
            bool hasRange = false;
            focus.selectedBounds = selectionBounds(element, hasRange);
            if (!hasRange) {
                focus.caretPoint = caret(element);
            }
        }
        focus.isEditableText = text && !focus.isSecure;
        if (click) {
            if (!hit(element, *click)) {
                return std::nullopt;
            }
            if (!focus.selectedBounds && !focus.caretPoint && !text) {
                return std::nullopt;
            }
        }
        std::optional<ObjectRef> window = windowOf(element);
        if (!window) {
            window = activeWindow();
        }
        if (window) {
            focus.windowFrame = nonEmpty(m_client.extents(*window));
        }
        focus.fieldFrame = nonEmpty(m_client.extents(element));
        return focus;
    }

private:
    atspi::Client &m_client;
    ObjectRef m_application;
};

} // namespace

InteractionAccessibility::InteractionAccessibility(std::chrono::microseconds callTimeout)
    : m_timeout(callTimeout)
{}

InteractionAccessibility::~InteractionAccessibility() = default;

atspi::Client *InteractionAccessibility::client()
{
    // Opened once: a bus that appears later is picked up by the next recording's object.
    if (!m_opened) {
        m_opened = true;
        m_client = atspi::Client::open(m_timeout);
    }
    // Focus events queue up between queries; read them so the queue stays short.
    if (m_client) {
        m_client->readEvents();
    }
    return m_client.get();
}

std::optional<DemoCursorShape> InteractionAccessibility::cursor(Point screenPoint,
                                                                std::optional<pid_t> owner)
{
    if (!owner || !client()) {
        return std::nullopt;
    }
    const std::optional<ObjectRef> application = m_client->applicationOf(*owner);
    if (!application) {
        return std::nullopt;
    }
    Walker walker(*m_client, *application);
    std::optional<ObjectRef> current = walker.elementAt(screenPoint);
    for (int step = 0; current && step < kCursorElements; ++step) {
        const std::optional<Role> role = m_client->role(*current);
        if (role && walker.isText(*current, *role)) {
            return DemoCursorShape::IBeam;
        }
        if (role && isHandRole(*role)) {
            return DemoCursorShape::Hand;
        }
        current = m_client->parent(*current);
        if (current && current->bus != application->bus) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<InteractionAccessibility::Focus>
InteractionAccessibility::focus(pid_t process, std::optional<Point> click)
{
    if (!client()) {
        return std::nullopt;
    }
    const std::optional<ObjectRef> application = m_client->applicationOf(process);
    if (!application) {
        return std::nullopt;
    }
    Walker walker(*m_client, *application);
    const std::optional<ObjectRef> focused = walker.focused();
    if (!focused || focused->bus != application->bus) {
        return std::nullopt;
    }
    return walker.describe(*focused, click);
}

std::optional<InteractionAccessibility::Focus> InteractionAccessibility::textTarget(pid_t process,
                                                                                    Point click)
{
    if (std::optional<Focus> focused = focus(process, click)) {
        return focused;
    }
    if (!client()) {
        return std::nullopt;
    }
    const std::optional<ObjectRef> application = m_client->applicationOf(process);
    if (!application) {
        return std::nullopt;
    }
    Walker walker(*m_client, *application);
    std::optional<ObjectRef> current = walker.elementAt(click);
    for (int step = 0; current && step < kTargetElements; ++step) {
        const std::optional<Focus> described = walker.describe(*current, std::nullopt);
        if (described && described->isEditableText && described->fieldFrame
            && described->fieldFrame->contains(click)) {
            return described;
        }
        current = m_client->parent(*current);
        if (current && (current->bus != application->bus || *current == *application)) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<Rect> InteractionAccessibility::focusedWindowFrame(pid_t process)
{
    if (!client()) {
        return std::nullopt;
    }
    const std::optional<ObjectRef> application = m_client->applicationOf(process);
    if (!application) {
        return std::nullopt;
    }
    Walker walker(*m_client, *application);
    const std::optional<ObjectRef> window = walker.activeWindow();
    if (!window) {
        return std::nullopt;
    }
    return nonEmpty(m_client->extents(*window));
}

} // namespace kestio
