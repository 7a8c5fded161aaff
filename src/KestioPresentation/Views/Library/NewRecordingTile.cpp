#include "Library/NewRecordingTile.h"

#include <KestioPresentation/AppLanguage.h>
#include <KestioViews/LibraryThumbnail.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioStyle.h>

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

namespace kestio {

namespace {

constexpr qreal kCircle = 44;
constexpr qreal kStackSpacing = 10;
constexpr qreal kShadowBlur = 5;
constexpr qreal kShadowDrop = 3;
constexpr int kPlusSize = 20;

} // namespace

NewRecordingTile::NewRecordingTile(QWidget *parent)
    : LibraryThumbnailButton(parent)
{
    setObjectName(QStringLiteral("library.newRecording"));
    retranslate();
}

bool NewRecordingTile::hitButton(const QPoint &position) const
{
    return LibraryThumbnail::shape(frame()).contains(position);
}

void NewRecordingTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QString label = text();
    frameThumbnail()->paint(painter, frame(), [this, &label](QPainter &p, const QRectF &area) {
        p.fillRect(area, StudioStyle::newRecordingBackground(area, layoutDirection()));
        const QFont font = StudioStyle::sectionTitle();
        const QFontMetricsF metrics(font);
        const qreal stack = kCircle + kStackSpacing + metrics.height();
        const QRectF circle(area.center().x() - kCircle / 2,
                            area.center().y() - stack / 2,
                            kCircle,
                            kCircle);

        // The circle's soft shadow in the action colour.
        QColor shadow = StudioStyle::actionFill();
        const QPointF shadowCentre = circle.center() + QPointF(0, kShadowDrop);
        QRadialGradient falloff(shadowCentre, kCircle / 2 + kShadowBlur);
        shadow.setAlphaF(0.2f);
        falloff.setColorAt((kCircle / 2 - kShadowBlur) / (kCircle / 2 + kShadowBlur), shadow);
        shadow.setAlphaF(0);
        falloff.setColorAt(1, shadow);
        p.setPen(Qt::NoPen);
        p.setBrush(falloff);
        p.drawEllipse(shadowCentre, kCircle / 2 + kShadowBlur, kCircle / 2 + kShadowBlur);

        // The standard gradient of a colour: a little lighter at the top.
        const QColor accent = StudioStyle::accent();
        QLinearGradient fill(circle.topLeft(), circle.bottomLeft());
        fill.setColorAt(0, accent.lighter(112));
        fill.setColorAt(1, accent);
        p.setBrush(fill);
        p.drawEllipse(circle);
        const QSize plusSize(kPlusSize, kPlusSize);
        const QPixmap plus =
            StudioIcon::pixmap(QStringLiteral("plus"), plusSize, devicePixelRatioF(), Qt::white);
        p.drawPixmap(
            QRectF(circle.center() - QPointF(kPlusSize / 2.0, kPlusSize / 2.0), QSizeF(plusSize)),
            plus,
            QRectF(plus.rect()));

        p.setFont(font);
        p.setPen(StudioStyle::primaryLabel());
        p.drawText(
            QRectF(area.left(), circle.bottom() + kStackSpacing, area.width(), metrics.height()),
            Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
            label);
    });
}

void NewRecordingTile::changeEvent(QEvent *event)
{
    LibraryThumbnailButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
}

void NewRecordingTile::retranslate()
{
    const QString label = AppLanguage::current().text(QT_TRANSLATE_NOOP("Kestio", "新录制"));
    setText(label);
    setAccessibleName(label);
}

} // namespace kestio
