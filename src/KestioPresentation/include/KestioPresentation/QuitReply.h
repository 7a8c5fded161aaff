#pragma once

namespace kestio {

// The controller's answer to a request to end the process.
enum class QuitReply {
    // Keep running.
    Cancel,
    // Nothing is left running: end now.
    Now,
    // Work is still ending; the controller's quitApproved() says when it is done.
    Later,
};

// Where a request to end the process came from. Signals come without a user to answer
// questions; the others may show alerts.
enum class QuitOrigin {
    Menu,
    Tray,
    Signal,
};

inline bool isInteractive(QuitOrigin origin)
{
    return origin != QuitOrigin::Signal;
}

} // namespace kestio
