#pragma once

#include <KestioPresentation/QuitReply.h>

#include <QObject>
#include <QPointer>

#include <functional>

namespace kestio {

class StudioModel;

// The one door through which every request to end the process passes (the menu, the
// tray, termination signals): it asks the controller, ends the event loop at once on
// "now", and on "later" waits for the controller's quitApproved(). Qt itself has no
// deferred termination; this is it.
//
// Main thread only. Holds the controller weakly and owns nothing else.
class QuitCoordinator final : public QObject
{
    Q_OBJECT

public:
    // Ends the application's event loop with the code; QCoreApplication::exit by default.
    using Exit = std::function<void(int code)>;

    explicit QuitCoordinator(StudioModel &model, Exit exit = {}, QObject *parent = nullptr);

    // The controller's answer; the exit it leads to runs after the current event.
    QuitReply requestQuit(QuitOrigin origin);
    // A quit was deferred and has not been approved yet.
    bool waiting() const { return m_waiting; }

private:
    void exitSoon();

    QPointer<StudioModel> m_model;
    Exit m_exit;
    bool m_waiting = false;
    bool m_exiting = false;
};

} // namespace kestio
