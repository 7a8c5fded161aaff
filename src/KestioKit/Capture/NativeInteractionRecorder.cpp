#include "atspi/Client.h"
#include "x11/InputEvents.h"

#include <KestioCapture/InteractionAccessibility.h>
#include <KestioCapture/NativeInteractionRecorder.h>
#include <KestioCapture/RecordingKeyCaption.h>
#include <KestioCapture/SystemCursorShape.h>
#include <KestioCapture/x11/WindowModel.h>

#include <QTimer>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

#include <unistd.h>

namespace kestio {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::chrono::milliseconds kPollInterval{33};
constexpr std::chrono::milliseconds kSettle{40};
constexpr double kWindowRefresh = 0.09;
constexpr double kFocusCheck = 0.09;
constexpr double kCursorRefresh = 0.1;
constexpr double kKeyClockSlack = 0.25;
constexpr double kFrontSwitchQuiet = 0.06;
constexpr double kCaretFieldGrowth = 2;

bool isModifierKey(std::uint32_t keysym)
{
    return (keysym >= XKB_KEY_Shift_L && keysym <= XKB_KEY_Hyper_R)
           || (keysym >= XKB_KEY_ISO_Lock && keysym <= XKB_KEY_ISO_Last_Group_Lock)
           || keysym == XKB_KEY_Mode_switch || keysym == XKB_KEY_Num_Lock;
}

bool isSelectAllKey(std::uint32_t keysym)
{
    return keysym == XKB_KEY_a || keysym == XKB_KEY_A;
}

} // namespace

struct NativeInteractionRecorder::State : std::enable_shared_from_this<State>
{
    struct LastClick
    {
        std::uint32_t window = 0;
        Point point;
        bool canFocusCaret = false;
    };

    InteractionScope scope;
    bool showKeys = false;
    InteractionAccessibility accessibility;
    bool trusted = false;

    // Listeners: the sources of the running recording.
    std::unique_ptr<QTimer> timer;
    std::unique_ptr<x11::InputEvents> input;
    std::uint64_t run = 0;

    RecordedInteractions evidence;
    std::optional<InteractionSample> lastPointer;
    bool pressed = false;
    double lastButtonTransition = -kInf;
    bool dragStartedInside = false;
    std::optional<LastClick> lastClick;
    std::vector<InteractionWindow> windows;
    double windowSampleTime = -kInf;
    double lastCursorTime = -kInf;
    std::optional<std::uint32_t> lastCursorWindow;
    DemoCursorShape cursor = DemoCursorShape::Arrow;
    std::uint32_t keyCount = 0;
    std::optional<pid_t> frontPID;
    double frontSince = 0;
    double focusCheckTime = -kInf;
    InteractionFocusContinuity continuity;

    State(InteractionScope s, bool keys)
        : scope(std::move(s))
        , showKeys(keys)
    {}

    bool running() const { return timer != nullptr; }

    void readWindows(double now)
    {
        windows = InteractionWindow::visible(scope.windowIDs);
        windowSampleTime = now;
    }

    void start()
    {
        if (running()) {
            return;
        }
        evidence = {};
        lastPointer.reset();
        dragStartedInside = false;
        lastButtonTransition = -kInf;
        lastClick.reset();
        windowSampleTime = -kInf;
        lastCursorTime = -kInf;
        frontPID.reset();
        continuity.reset();
        ++run;
        // X11 grants accessibility per session, not per process: the bus answers and is
        // enabled, checked once per run.
        trusted = atspi::status::isEnabled().value_or(false);

        std::weak_ptr<State> weak = weak_from_this();
        x11::InputEvents::Handlers handlers;
        handlers.button = [weak](const x11::InputEvents::Button &button) {
            if (auto self = weak.lock(); self && self->running()) {
                const double now = x11::uptimeSeconds();
                self->pointer(button.location,
                              uptimeForServerTime(now, button.serverTime),
                              button.down,
                              true,
                              button.down && button.primary);
            }
        };
        handlers.key = [weak](const x11::InputEvents::Key &key) {
            if (auto self = weak.lock(); self && self->running()) {
                self->receive(key);
            }
        };
        input = x11::InputEvents::open(std::move(handlers));
        pressed = false;
        if (input) {
            if (const auto pointer = input->queryPointer()) {
                pressed = pointer->buttonDown;
            }
        }
        if (input && !input->keyEvents()) {
            input->keysPressedSinceLastQuery();
        }
        keyCount = 0;

        timer = std::make_unique<QTimer>();
        timer->setInterval(kPollInterval);
        QObject::connect(timer.get(), &QTimer::timeout, [weak] {
            if (auto self = weak.lock()) {
                self->poll();
            }
        });
        timer->start();
        poll();
    }

    void remove()
    {
        // Deleting the timer also drops the settle checks that use it as their context.
        timer.reset();
        input.reset();
    }

    void poll()
    {
        if (!running()) {
            return;
        }
        const double now = x11::uptimeSeconds();
        updateFront(now);
        if (now - windowSampleTime >= kWindowRefresh) {
            readWindows(now);
        }
        if (now - focusCheckTime >= kFocusCheck) {
            std::optional<std::uint32_t> front;
            if (frontPID) {
                if (const auto w = currentWindow(*frontPID, trusted)) {
                    front = w->id;
                }
            }
            continuity.observe(front, now);
            focusCheckTime = now;
        }
        if (input) {
            if (const auto state = input->queryPointer()) {
                pointer(state->location,
                        now,
                        state->buttonDown,
                        state->buttonDown != pressed,
                        state->primaryDown);
            }
            if (!input->keyEvents()) {
                keyCounterCheck(now);
            }
        }
    }

    void append(const InteractionSample &sample)
    {
        evidence.samples.push_back(sample);
        if (isPointerEvent(sample.kind())) {
            lastPointer = sample;
        }
    }

    DemoCursorShape readCursor(Point location, const std::optional<InteractionWindow> &w)
    {
        std::optional<DemoCursorShape> shape;
        if (trusted && w) {
            shape = accessibility.cursor(location, w->owner);
        }
        if (!shape) {
            shape = SystemCursorShape::current();
        }
        return shape.value_or(DemoCursorShape::Arrow);
    }

    void
    pointer(Point location, double time, bool down, bool force, std::optional<bool> primaryDown)
    {
        if (!(time >= lastButtonTransition)) {
            return;
        }
        const bool wasPressed = pressed;
        const bool transition = down != pressed;
        if (transition) {
            lastButtonTransition = time;
        }
        pressed = down;
        if (force || time - windowSampleTime >= kWindowRefresh) {
            readWindows(time);
        }
        const auto hit = scope.pointer(location, windows);
        if (!hit) {
            dragStartedInside = false;
            if (down && !wasPressed) {
                lastClick.reset();
            }
            if (!lastPointer || lastPointer->kind() == InteractionKind::Hidden) {
                return;
            }
            append({time, lastPointer->point(), InteractionKind::Hidden, DemoCursorShape::Arrow});
            return;
        }
        const Point p = hit->first;
        const std::optional<InteractionWindow> &w = hit->second;
        const std::optional<std::uint32_t> windowID =
            w ? std::optional<std::uint32_t>(w->id) : std::nullopt;
        if (windowID != lastCursorWindow || transition || time - lastCursorTime >= kCursorRefresh) {
            lastCursorTime = time;
            lastCursorWindow = windowID;
            cursor = readCursor(location, w);
            if (transition && down) {
                dragStartedInside = true;
                if (!w) {
                    lastClick.reset();
                } else {
                    // The poll passes the left button's state it read.
                    const bool primary = primaryDown.value_or(false);
                    lastClick = LastClick{w->id, location, primary};
                }
                append({time, p, InteractionKind::Click, cursor});
                return;
            }
            if (transition && !down && dragStartedInside) {
                dragStartedInside = false;
                append({time, p, InteractionKind::Release, cursor});
                afterRelease(location, w);
                return;
            }
        }
        if (lastPointer && lastPointer->kind() != InteractionKind::Hidden
            && lastPointer->point() == p && lastPointer->cursor() == cursor) {
            return;
        }
        InteractionKind kind = InteractionKind::Move;
        if (down && dragStartedInside && (!lastPointer || lastPointer->point() != p)) {
            kind = InteractionKind::Drag;
            if (lastClick) {
                lastClick->canFocusCaret = false;
            }
        }
        append({time, p, kind, cursor});
    }

    void afterRelease(Point location, const std::optional<InteractionWindow> &w)
    {
        if (!lastClick || !lastClick->canFocusCaret || lastClick->point != location || !w
            || w->id != lastClick->window) {
            return;
        }
        const std::size_t index = evidence.samples.size() - 1;
        const InteractionWindow window = *w;
        afterInputSettles(index, false, [window, location, index](State &self) {
            self.clickCaretCheck(window, location, index);
        });
    }

    void updateFront(double now)
    {
        const std::optional<pid_t> front = input ? input->activeWindowOwner() : std::nullopt;
        if (front == frontPID) {
            return;
        }
        frontSince = now;
        frontPID = front;
        if (lastClick) {
            std::optional<pid_t> owner;
            for (const InteractionWindow &window : windows) {
                if (window.id == lastClick->window) {
                    owner = window.owner;
                    break;
                }
            }
            if (owner != front) {
                lastClick.reset();
            }
        }
        continuity.reset();
        focusCheckTime = -kInf;
    }

    // Accessibility frames are client areas, the listed frames include the window
    // manager's decorations: a frame matching one window's client area stands for that
    // window's listed frame.
    std::optional<Rect> listedFrame(pid_t owner, const std::optional<Rect> &accessible)
    {
        if (!accessible) {
            return accessible;
        }
        const auto near = [](double a, double b) {
            return std::abs(a - b) < 2;
        };
        std::optional<Rect> found;
        int matches = 0;
        for (const InteractionWindow &window : windows) {
            if (window.owner != owner) {
                continue;
            }
            const std::optional<x11::WindowInfo> info = x11::readWindow(window.id);
            if (info && near(info->client.minX(), accessible->minX())
                && near(info->client.minY(), accessible->minY())
                && near(info->client.width(), accessible->width())
                && near(info->client.height(), accessible->height())) {
                found = window.frame;
                ++matches;
            }
        }
        return matches == 1 ? found : accessible;
    }

    std::optional<InteractionWindow> currentWindow(pid_t owner, bool isTrusted)
    {
        bool any = false;
        for (const InteractionWindow &window : windows) {
            if (window.owner == owner && scope.contains(window)) {
                any = true;
                break;
            }
        }
        if (!any) {
            return std::nullopt;
        }
        const std::optional<Rect> frame =
            isTrusted ? accessibility.focusedWindowFrame(owner) : std::nullopt;
        return scope.focusedWindow(owner, listedFrame(owner, frame), windows);
    }

    template<typename Action>
    void afterInputSettles(std::size_t index, bool requireQuietInput, Action action)
    {
        if (!running() || !trusted) {
            return;
        }
        const std::uint64_t runID = run;
        const double transition = lastButtonTransition;
        std::weak_ptr<State> weak = weak_from_this();
        QTimer::singleShot(kSettle,
                           timer.get(),
                           [weak, runID, transition, index, requireQuietInput, action] {
                               auto self = weak.lock();
                               if (!self || !self->running() || self->run != runID
                                   || self->lastButtonTransition != transition
                                   || index >= self->evidence.samples.size()) {
                                   return;
                               }
                               if (requireQuietInput && self->evidence.hasLaterTextInput(index)) {
                                   return;
                               }
                               action(*self);
                           });
    }

    void clickCaretCheck(const InteractionWindow &w, Point click, std::size_t index)
    {
        const std::optional<pid_t> front = input ? input->activeWindowOwner() : std::nullopt;
        if (!front || *front != w.owner) {
            return;
        }
        const std::optional<InteractionAccessibility::Focus> target =
            accessibility.textTarget(w.owner, click);
        if (!target) {
            return;
        }
        readWindows(x11::uptimeSeconds());
        const std::optional<InteractionWindow> fw =
            scope.focusedWindow(w.owner, listedFrame(w.owner, target->windowFrame), windows);
        if (!fw || fw->id != w.id) {
            return;
        }
        const bool caretUsable =
            target->windowFrame && !target->isSecure && target->fieldFrame && target->caretPoint
            && target->fieldFrame->contains(click)
            && target->fieldFrame->insetBy(-kCaretFieldGrowth, -kCaretFieldGrowth)
                   .contains(*target->caretPoint)
            && fw->frame.contains(click) && fw->frame.contains(*target->caretPoint);
        if (caretUsable && !evidence.hasLaterTextInput(index)) {
            if (const std::optional<Point> caret = scope.normalize(*target->caretPoint)) {
                evidence.setCaret(*caret, index);
                return;
            }
        }
        if (!target->isEditableText || target->isSecure || target->selectedBounds
            || !target->windowFrame || !target->fieldFrame || !target->fieldFrame->contains(click)
            || !fw->frame.contains(click)) {
            return;
        }
        if (caretUsable && scope.normalize(*target->caretPoint)) {
            return;
        }
        const Rect visible = target->fieldFrame->intersected(fw->frame);
        if (visible.isNull()) {
            return;
        }
        const std::optional<Rect> field = scope.normalized(visible);
        if (!field) {
            return;
        }
        const Rect clipped = field->intersected(Rect::unitCanvas());
        if (clipped.isNull() || clipped.width() < 0.01 || clipped.height() < 0.01) {
            return;
        }
        evidence.noteUnresolvedCaret(index, clipped);
    }

    // Keyboard side.

    void receive(const x11::InputEvents::Key &key)
    {
        if (isModifierKey(key.keysym)) {
            return;
        }
        const double now = x11::uptimeSeconds();
        const double eventTime = uptimeForServerTime(now, key.serverTime);
        updateFront(now);
        if (!(std::abs(now - eventTime) < kKeyClockSlack) || !frontPID) {
            return;
        }
        // X events name no target process, so a press right after a switch is dropped.
        if (!(eventTime >= frontSince + kFrontSwitchQuiet)) {
            return;
        }
        const pid_t owner = *frontPID;
        const std::optional<InteractionScope::KeyboardFocus> focus =
            keyboardFocus(owner, eventTime, now);
        if (!focus) {
            return;
        }
        const bool captioning =
            focus->verifiedControl && showKeys && input && input->keyEvents() && trusted;
        const KeyModifiers flags = key.modifiers;
        const bool navigation = RecordingKeyCaption::isNavigationKey(key.keysym);
        std::optional<InteractionKind> kind;
        if (navigation && flags.shift) {
            kind = InteractionKind::Selection;
        } else if (isSelectAllKey(key.keysym) && flags.control && !flags.shift && !flags.alt
                   && !flags.super) {
            kind = InteractionKind::Selection;
        } else if ((!flags.control && !flags.super) || (navigation && focus->isCaret)) {
            kind = InteractionKind::Typing;
        }
        std::optional<std::size_t> index;
        if (kind) {
            const std::optional<Point> focusPoint =
                *kind == InteractionKind::Typing && focus->isCaret
                    ? std::optional<Point>(focus->point)
                    : std::nullopt;
            append(
                {eventTime, focus->point, *kind, DemoCursorShape::IBeam, std::nullopt, focusPoint});
            index = evidence.samples.size() - 1;
        }
        if (captioning) {
            const auto characters = [&key] {
                return key.characters;
            };
            if (const auto label = RecordingKeyCaption::label(key.keysym, flags, characters)) {
                evidence.cues.push_back({eventTime, *label});
            }
        }
        if (index) {
            const std::uint32_t window = focus->window;
            afterInputSettles(*index, true, [owner, eventTime, window, i = *index](State &self) {
                self.keySettleCheck(owner, eventTime, window, i);
            });
        }
    }

    void keySettleCheck(pid_t owner, double eventTime, std::uint32_t window, std::size_t index)
    {
        const double now = x11::uptimeSeconds();
        updateFront(now);
        if (frontPID != owner) {
            return;
        }
        const auto focus = keyboardFocus(owner, eventTime, now);
        if (!focus || focus->window != window) {
            return;
        }
        if (!focus->selection) {
            if (focus->isCaret && evidence.samples[index].kind() == InteractionKind::Typing) {
                evidence.setCaret(focus->point, index);
            }
        } else {
            evidence.setSelectionBounds(*focus->selection, index);
        }
    }

    std::optional<InteractionScope::KeyboardFocus>
    keyboardFocus(pid_t owner, double eventTime, double now)
    {
        readWindows(now);
        const std::optional<InteractionWindow> w = currentWindow(owner, trusted);
        continuity.observe(w ? std::optional<std::uint32_t>(w->id) : std::nullopt, now);
        if (!w || continuity.window != w->id || !(eventTime >= continuity.since)
            || eventTime - continuity.lastSeen > InteractionFocusContinuity::maximumGap) {
            return std::nullopt;
        }
        std::optional<InteractionAccessibility::Focus> f;
        if (trusted) {
            f = accessibility.focus(owner);
        }
        // A password field is the only secure entry X11 can tell.
        if (f && f->isSecure) {
            return std::nullopt;
        }
        const std::optional<InteractionWindow> fw =
            scope.focusedWindow(owner,
                                listedFrame(owner, f ? f->windowFrame : std::nullopt),
                                windows);
        if (!fw || fw->id != w->id) {
            return std::nullopt;
        }
        std::optional<Point> anchor;
        if (lastClick && lastClick->window == w->id) {
            anchor = lastClick->point;
        }
        const bool verified = f && f->windowFrame && f->isVerifiedControl;
        InteractionScope::KeyboardFocus result;
        result.window = w->id;
        if (f && f->selectedBounds) {
            if (!scope.normalizeRect) {
                return std::nullopt;
            }
            const Rect bounds = f->selectedBounds->intersected(fw->frame);
            const std::optional<Rect> sel =
                bounds.isNull() ? std::nullopt : scope.normalizeRect(bounds);
            if (!sel) {
                return std::nullopt;
            }
            result.point = sel->center();
            result.selection = sel;
            result.verifiedControl =
                verified && scope.containsEntirely(*f->selectedBounds, fw->frame);
            return result;
        }
        if (f && f->caretPoint) {
            if (!fw->frame.contains(*f->caretPoint)) {
                return std::nullopt;
            }
            const std::optional<Point> point = scope.normalize(*f->caretPoint);
            if (!point) {
                return std::nullopt;
            }
            result.point = *point;
            result.verifiedControl = verified;
            result.isCaret = true;
            return result;
        }
        if (f && f->fieldFrame) {
            if (!scope.containsEntirely(*f->fieldFrame, fw->frame)) {
                return std::nullopt;
            }
            const std::optional<Point> point = scope.normalize(f->fieldFrame->center());
            if (!point) {
                return std::nullopt;
            }
            result.point = *point;
            result.verifiedControl = verified;
            return result;
        }
        const Point at = anchor && fw->frame.contains(*anchor) ? *anchor : fw->frame.center();
        const std::optional<Point> point = scope.normalize(at);
        if (!point) {
            return std::nullopt;
        }
        result.point = *point;
        return result;
    }

    void keyCounterCheck(double now)
    {
        const std::uint32_t pressedKeys = input->keysPressedSinceLastQuery();
        const std::uint32_t count = keyCount + pressedKeys;
        if (count != keyCount && now - frontSince >= kFrontSwitchQuiet && frontPID) {
            if (const auto focus = keyboardFocus(*frontPID, now, now)) {
                const InteractionKind kind =
                    focus->selection ? InteractionKind::Selection : InteractionKind::Typing;
                append({now,
                        focus->point,
                        kind,
                        DemoCursorShape::IBeam,
                        focus->selection,
                        focus->isCaret ? std::optional<Point>(focus->point) : std::nullopt});
            }
        }
        keyCount = count;
    }
};

NativeInteractionRecorder::NativeInteractionRecorder(InteractionScope scope, bool showKeys)
    : m_state(std::make_shared<State>(std::move(scope), showKeys))
{}

NativeInteractionRecorder::~NativeInteractionRecorder()
{
    m_state->remove();
}

void NativeInteractionRecorder::start()
{
    m_state->start();
}

void NativeInteractionRecorder::remove()
{
    m_state->remove();
}

bool NativeInteractionRecorder::isRunning() const
{
    return m_state->running();
}

RecordedInteractions &NativeInteractionRecorder::evidence()
{
    return m_state->evidence;
}

double NativeInteractionRecorder::uptimeForServerTime(double nowUptime,
                                                      std::uint32_t serverMilliseconds)
{
    // Whole milliseconds on both sides, so equal server times give equal uptimes however
    // far apart they are handled: a press and release in one millisecond stay in order.
    const auto nowMilliseconds = static_cast<std::int64_t>(std::floor(nowUptime * 1000));
    // Signed, so a server a millisecond ahead of the local clock is not 49 days old.
    const auto age =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(nowMilliseconds) - serverMilliseconds);
    return static_cast<double>(nowMilliseconds - age) / 1000.0;
}

} // namespace kestio
