#pragma once

#include <QAbstractButton>

#include <functional>

class QVariantAnimation;

namespace kestio {

// The content of the launch panel: on the canvas colour with a soft accent glow, the
// application icon, "Kestio" (never translated) and a timeline whose accent ticks sweep in
// from the leading edge while the playhead runs across them; then the whole view fades
// out and calls `finish`. The view is one button: a click calls `finish` at once and leaves
// the animation running, so `finish` may be called again when it ends; the owner acts on
// the first call. Labelled "跳过 Kestio 启动动画", identifier "studio.launch". Main thread.
class StudioLaunchView final : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int kWidth = 460;
    static constexpr int kHeight = 320;
    static constexpr qreal kCornerRadius = 24;
    static constexpr int kPlayMilliseconds = 800;
    static constexpr int kFadeMilliseconds = 180;
    static constexpr int kTicks = 29;
    static constexpr qreal kTickWidth = 2;
    static constexpr qreal kTickSpacing = 5;
    static constexpr qreal kPlayheadTravel = 196;

    explicit StudioLaunchView(std::function<void()> finish, QWidget *parent = nullptr);

    // The two steps of the animation: the sweep, then the fade.
    QVariantAnimation *playAnimation() const { return m_play; }
    QVariantAnimation *fadeAnimation() const { return m_fade; }
    // How far the sweep and the fade have come, 0…1 along their curves.
    qreal sweep() const { return m_sweep; }
    qreal fade() const { return m_fadeProgress; }
    // The opacity of the whole view; the owner shows it as the window's opacity.
    qreal contentOpacity() const { return 1 - m_fadeProgress; }

    QSize sizeHint() const override { return {kWidth, kHeight}; }

Q_SIGNALS:
    void contentOpacityChanged(qreal opacity);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    enum class Phase {
        Ready,
        Playing,
        Fading,
    };

    void retranslate();
    void paintTimeline(QPainter &painter, QPointF centre) const;

    std::function<void()> m_finish;
    Phase m_phase = Phase::Ready;
    QVariantAnimation *m_play;
    QVariantAnimation *m_fade;
    qreal m_sweep = 0;
    qreal m_fadeProgress = 0;
};

} // namespace kestio
