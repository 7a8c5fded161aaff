#pragma once

#include <KestioControl/ControlChannel.h>
#include <KestioControl/ControlRequest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace kestio {

// The studio's end of the control channel on the session bus. It exports Command(ay)
// on its object, owns the studio's bus name, refuses callers of another user id,
// answers the handshake and every unreadable request itself, and hands each other
// request to its handler while the call stays open; several calls can be open at once.
//
// It is driven by its owner's event loop and runs on that one thread: watch fd() for
// events(), call process() when it is ready or when pollTimeoutMs() has passed, and
// read both again after process() and after the activity callback fires. Handlers run
// inside process(), never inside a bus callback. Owns its bus connection.
class ControlServer
{
public:
    // Sends the reply bytes (a ControlReply's data) on the call it was given with. Call
    // it once, on the server's thread, at any later time; a completion dropped unused
    // answers "command_failed". Does nothing once the server is gone.
    using Completion = std::function<void(std::string replyBytes)>;
    // May throw: the error is answered as ControlReply::failureFor gives it.
    using Handler = std::function<void(ControlRequest request, Completion complete)>;

    explicit ControlServer(Handler handler, std::string busName = kStudioBundleIdentifier);
    ~ControlServer();
    ControlServer(const ControlServer &) = delete;
    ControlServer &operator=(const ControlServer &) = delete;
    ControlServer(ControlServer &&) = delete;
    ControlServer &operator=(ControlServer &&) = delete;

    // Connects to the session bus, exports the object, then takes the name without
    // queueing. Throws ControlFailure when the bus cannot be reached or the name is
    // owned by another connection.
    void start();
    // Releases the name and closes the connection; open calls get no reply.
    void stop();
    // Writes every reply already made before the caller goes on (say, to exit).
    void flush();
    // Calls received and not yet answered; 0 once the connection is closed.
    std::size_t unansweredCalls() const;

    // Serves org.freedesktop.Application.Activate on applicationObjectPath(busName) for
    // callers of the studio's own user; the callback runs inside process(). Set it before
    // start().
    void setActivateCallback(std::function<void()> callback);

    bool running() const;
    int fd() const;
    // poll(2) events to wait for on fd().
    short events() const;
    // Milliseconds until process() must run even without events; -1 for never.
    int pollTimeoutMs() const;
    // Dispatches everything that is ready, then runs the handlers of new requests.
    // A lost bus connection stops the server (running() turns false).
    void process();

    // Called after a completion queued a reply, so the loop can watch for writability.
    void setActivityCallback(std::function<void()> callback);

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl;
};

} // namespace kestio
