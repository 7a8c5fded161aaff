#pragma once

#include <KestioCapture/InteractionScope.h>
#include <KestioCapture/RecordedInteractions.h>

#include <cstdint>
#include <memory>

// Logs what the user does while one recording runs: pointer moves, cursor shapes, presses,
// drags and releases of buttons 1 and 3, the pointer leaving the recorded area, typing,
// selections and key captions, and the caret a still click puts into a text field. Input
// comes from XInput 2 raw events (nothing is grabbed) and a 1/30 s poll; carets, fields
// and cursor shapes from the accessibility bus. Samples carry CLOCK_MONOTONIC seconds.
// Main thread only. Owns its Listeners (the event sources of the running recording: poll
// timer, X input connection, pending settle checks), which remove() ends.
namespace kestio {

class NativeInteractionRecorder
{
public:
    NativeInteractionRecorder(InteractionScope scope, bool showKeys);
    ~NativeInteractionRecorder();
    NativeInteractionRecorder(const NativeInteractionRecorder &) = delete;
    NativeInteractionRecorder &operator=(const NativeInteractionRecorder &) = delete;

    // Starts a run with empty evidence; nothing when one is running. Never fails: missing
    // facilities only silence their source.
    void start();
    // Stops every source; pending settle checks then do nothing. Safe to repeat.
    void remove();
    bool isRunning() const;

    RecordedInteractions &evidence();

    // An X server time (ms, wrapping at 2³²) as uptime seconds, given the uptime now:
    // local servers count CLOCK_MONOTONIC milliseconds.
    static double uptimeForServerTime(double nowUptime, std::uint32_t serverMilliseconds);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace kestio
