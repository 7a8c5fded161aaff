#pragma once

#include <QSlider>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace kestio {

class StudioModel;

// A slider over seconds in steps of 1/600 s that seeks only on the user's own moves: a
// click on the groove jumps there and grabs the handle, the wheel does nothing (scrolling
// past never seeks), and the value set from outside emits nothing. Main thread.
class ScrubberSlider final : public QSlider
{
    Q_OBJECT

public:
    static constexpr int kStepsPerSecond = 600;

    explicit ScrubberSlider(QWidget *parent = nullptr);

    // The range 0…max(seconds, one frame), keeping the handle where the playhead is.
    void setDuration(double seconds);
    // Follows the playhead unless the user holds the handle.
    void showTime(double seconds);
    double time() const { return double(sliderPosition()) / kStepsPerSecond; }

Q_SIGNALS:
    // The user moved the handle to `seconds`.
    void moved(double seconds);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
};

// The transport bar: to the start, previous frame, play or pause, next frame, to the end,
// the time text "current / duration" and the scrubber, each one controller operation.
// The workbench disables the whole bar unless the editor can navigate. Main thread.
class EditorTransport final : public QWidget
{
    Q_OBJECT

public:
    explicit EditorTransport(StudioModel &model, QWidget *parent = nullptr);

    // A flat 21 × 23 button showing `image`, whose text, tooltip and accessible name are
    // the looked-up `title`; it takes no focus.
    static QToolButton *transportButton(const char *title,
                                        const QString &image,
                                        const char *identifier,
                                        std::function<void()> action,
                                        QWidget *parent);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshPlayback();
    void refreshTime();
    void refreshRange();

    StudioModel &m_model;
    QToolButton *m_play = nullptr;
    QLabel *m_time = nullptr;
    ScrubberSlider *m_scrubber = nullptr;
};

} // namespace kestio
