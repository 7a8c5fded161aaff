#pragma once

#include <KestioCapture/RecordingKeyCaption.h>
#include <KestioDomain/Geometry.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QSocketNotifier;

// The interaction recorder's input from the X server: XInput 2 raw button and key presses
// selected on the root window of a connection of its own (nothing is grabbed, and raw
// events arrive during other clients' grabs too), the keymap and modifier state through
// xkbcommon-x11, and the pointer, the key bitmap and the active window on request.
// Main thread: events are read by a QSocketNotifier on the connection; owns the
// connection, the notifier and the keyboard state.
namespace kestio::x11 {

class InputEvents
{
public:
    struct Button
    {
        bool down = false;
        bool primary = false; // logical button 1 (else 3)
        std::uint32_t serverTime = 0;
        // QueryPointer at receipt: raw events carry no position.
        Point location;
    };
    struct Key
    {
        std::uint32_t keysym = 0; // level 0
        KeyModifiers modifiers;
        std::optional<std::u32string> characters;
        std::uint32_t serverTime = 0;
    };
    struct Pointer
    {
        Point location;
        bool buttonDown = false; // logical 1 or 3
        bool primaryDown = false;
    };
    struct Handlers
    {
        std::function<void(const Button &)> button;
        std::function<void(const Key &)> key;
    };

    // None without an X server. Raw keys need XInput 2.1; without it keyEvents() is
    // false and the key bitmap stands in.
    static std::unique_ptr<InputEvents> open(Handlers handlers);
    ~InputEvents();
    InputEvents(const InputEvents &) = delete;
    InputEvents &operator=(const InputEvents &) = delete;

    bool keyEvents() const;
    std::optional<Pointer> queryPointer();
    // The number of keys that went down since the last call, from QueryKeymap.
    std::uint32_t keysPressedSinceLastQuery();
    // The owner of _NET_ACTIVE_WINDOW.
    std::optional<pid_t> activeWindowOwner();

private:
    struct Impl;
    explicit InputEvents(std::unique_ptr<Impl> impl);
    void read();
    std::unique_ptr<Impl> m_impl;
};

} // namespace kestio::x11
