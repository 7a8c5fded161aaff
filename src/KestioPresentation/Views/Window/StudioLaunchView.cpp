#include <KestioPresentation/AppLanguage.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioLaunchView.h>
#include <KestioViews/StudioStyle.h>

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVariantAnimation>

namespace kestio {

namespace {

constexpr qreal kIconSide = 112;
constexpr qreal kNamePadding = 6;
constexpr qreal kNamePixels = 34;
constexpr qreal kTimelinePadding = 26;
constexpr qreal kTallTick = 12;
constexpr qreal kShortTick = 6;
constexpr qreal kHeadWidth = 8;
constexpr qreal kHeadHeight = 6;
constexpr qreal kLineWidth = 2;
constexpr qreal kLineHeight = 17;
constexpr qreal kPlayheadLift = 2;
constexpr qreal kPlayheadHeight = kHeadHeight + kLineHeight - 1;
constexpr qreal kGlowRadius = 200;
constexpr qreal kShadowRadius = 14;
constexpr qreal kShadowDrop = 7;

QEasingCurve bezier(qreal x1, qreal y1, qreal x2, qreal y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

QFont nameFont()
{
    // No rounded system design on Debian: the interface sans, bold, tracked in by 1 px.
    QFont font = StudioStyle::font(StudioStyle::TextStyle::Body, QFont::Bold);
    font.setPixelSize(static_cast<int>(kNamePixels));
    font.setLetterSpacing(QFont::AbsoluteSpacing, -1);
    return font;
}

void fillCapsule(QPainter &painter, const QRectF &area)
{
    const qreal radius = std::min(area.width(), area.height()) / 2;
    painter.drawRoundedRect(area, radius, radius);
}

} // namespace

StudioLaunchView::StudioLaunchView(std::function<void()> finish, QWidget *parent)
    : QAbstractButton(parent)
    , m_finish(std::move(finish))
    , m_play(new QVariantAnimation(this))
    , m_fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("studio.launch"));
    setFocusPolicy(Qt::NoFocus);
    m_play->setStartValue(0.0);
    m_play->setEndValue(1.0);
    m_play->setDuration(kPlayMilliseconds);
    m_play->setEasingCurve(bezier(0.42, 0, 0.58, 1));
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(kFadeMilliseconds);
    m_fade->setEasingCurve(bezier(0, 0, 0.58, 1));

    connect(m_play, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_sweep = value.toReal();
        update();
    });
    connect(m_play, &QVariantAnimation::finished, this, [this] {
        m_phase = Phase::Fading;
        m_fade->start();
    });
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_fadeProgress = value.toReal();
        Q_EMIT contentOpacityChanged(contentOpacity());
    });
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        if (m_finish) {
            m_finish();
        }
    });
    // A click skips what is left; the animation goes on and may finish again.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_finish) {
            m_finish();
        }
    });
    retranslate();
}

void StudioLaunchView::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    if (m_phase == Phase::Ready) {
        m_phase = Phase::Playing;
        m_play->start();
    }
}

void StudioLaunchView::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}

void StudioLaunchView::retranslate()
{
    setAccessibleName(
        AppLanguage::current().text(QT_TRANSLATE_NOOP("Kestio", "跳过 Kestio 启动动画")));
}

void StudioLaunchView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    QPainterPath clip;
    clip.addRoundedRect(area, kCornerRadius, kCornerRadius);
    painter.setClipPath(clip);
    painter.fillRect(area, StudioStyle::canvas());

    QColor glow = StudioStyle::accent();
    QRadialGradient radial(QPointF(area.width() * 0.5, area.height() * 0.36), kGlowRadius);
    glow.setAlphaF(0.095f);
    radial.setColorAt(0, glow);
    glow.setAlphaF(0);
    radial.setColorAt(1, glow);
    painter.fillRect(area, radial);

    const QFont font = nameFont();
    const QFontMetricsF metrics(font);
    const qreal stack =
        kIconSide + kNamePadding + metrics.height() + kTimelinePadding + kPlayheadHeight;
    qreal top = (area.height() - stack) / 2;
    const QRectF icon((area.width() - kIconSide) / 2, top, kIconSide, kIconSide);

    // The icon's accent shadow, 7 px down, softened over 14 px.
    painter.setPen(Qt::NoPen);
    const QRectF shadow = icon.translated(0, kShadowDrop);
    for (int step = static_cast<int>(kShadowRadius); step > 0; --step) {
        QColor shade = StudioStyle::accent();
        const qreal falloff = 1.0 - static_cast<qreal>(step) / kShadowRadius;
        shade.setAlphaF(static_cast<float>(0.13 * falloff * falloff / 4));
        painter.setBrush(shade);
        const qreal grow = step - kShadowRadius / 2;
        painter.drawRoundedRect(shadow.adjusted(-grow, -grow, grow, grow),
                                26 + grow / 2,
                                26 + grow / 2);
    }
    StudioIcon::applicationIcon().paint(&painter, icon.toAlignedRect());
    top = icon.bottom() + kNamePadding;

    painter.setFont(font);
    painter.setPen(StudioStyle::primaryLabel());
    const QRectF nameArea(0, top, area.width(), metrics.height());
    // The product's name, the same in every language.
    painter.drawText(nameArea, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Kestio"));
    top = nameArea.bottom() + kTimelinePadding;

    paintTimeline(painter, QPointF(area.width() / 2, top + kPlayheadHeight / 2));
}

void StudioLaunchView::paintTimeline(QPainter &painter, QPointF centre) const
{
    const qreal rowWidth = kTicks * kTickWidth + (kTicks - 1) * kTickSpacing;
    const qreal left = centre.x() - rowWidth / 2;
    auto ticks = [&](const QColor &colour) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        for (int i = 0; i < kTicks; ++i) {
            const qreal height = i % 4 == 0 ? kTallTick : kShortTick;
            fillCapsule(painter,
                        QRectF(left + i * (kTickWidth + kTickSpacing),
                               centre.y() - height / 2,
                               kTickWidth,
                               height));
        }
    };
    ticks(StudioStyle::primary(0.14));

    // The accent copy, uncovered from the leading edge as the sweep grows.
    painter.save();
    painter.setClipRect(QRectF(left, centre.y() - kTallTick, rowWidth * m_sweep, kTallTick * 2),
                        Qt::IntersectClip);
    QColor accent = StudioStyle::accent();
    accent.setAlphaF(0.66f);
    ticks(accent);
    painter.restore();

    const qreal x = centre.x() + kPlayheadTravel * (m_sweep - 0.5);
    const qreal headTop = centre.y() - kPlayheadHeight / 2 - kPlayheadLift;
    painter.setBrush(StudioStyle::accent());
    fillCapsule(painter, QRectF(x - kHeadWidth / 2, headTop, kHeadWidth, kHeadHeight));
    fillCapsule(painter,
                QRectF(x - kLineWidth / 2, headTop + kHeadHeight - 1, kLineWidth, kLineHeight));
}

} // namespace kestio
