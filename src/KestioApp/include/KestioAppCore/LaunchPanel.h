#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace kestio {

class StudioLaunchView;

// The launch sequence of a studio started by the user: with reduced motion the studio
// opens at once; otherwise a frameless 460 × 320 panel shows the launch animation,
// centred on the primary screen, without taking focus and outside the task bar, and the
// studio opens when the panel finishes. The panel is translucent with rounded corners only
// when a compositing manager runs (it also fades then); otherwise it is opaque with a
// rounded mask and ends unfaded at the same moment. Its end acts once: the panel closes,
// then the studio opens; a second call (a click, then the animation's end) does nothing.
// Main thread; owns the panel while it is shown.
class LaunchPanel final : public QObject
{
    Q_OBJECT

public:
    explicit LaunchPanel(std::function<void()> openStudio, QObject *parent = nullptr);
    ~LaunchPanel() override;

    // Shows the panel, or opens the studio at once when the desktop asks for reduced motion.
    void start(bool reducedMotion, bool composited);

    // The panel while it is shown; null before and after.
    QWidget *window() const;
    StudioLaunchView *view() const;

private:
    void finish();

    std::function<void()> m_openStudio;
    QPointer<QWidget> m_window;
    QPointer<StudioLaunchView> m_view;
    bool m_started = false;
};

} // namespace kestio
