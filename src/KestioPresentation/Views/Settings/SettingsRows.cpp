#include "Settings/SettingsRows.h"

#include <KestioViews/StudioStyle.h>

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kestio {

namespace {

constexpr int kRowPadding = 12;
constexpr int kRowMinimumHeight = 38;
constexpr qreal kGroupRadius = 12;

// Paints one hairline, inset by the row padding.
class SettingsDivider final : public QWidget
{
public:
    explicit SettingsDivider(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect().adjusted(kRowPadding, 0, -kRowPadding, 0), StudioStyle::hairline());
    }
};

} // namespace

QHBoxLayout *settingsRow(QWidget *row)
{
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(kRowPadding, 0, kRowPadding, 0);
    row->setMinimumHeight(kRowMinimumHeight);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return layout;
}

void filterWindowEvents(QWidget *widget, QObject *&watched)
{
    QWidget *host = widget->window();
    if (host == watched) {
        return;
    }
    if (watched) {
        watched->removeEventFilter(widget);
    }
    watched = host;
    host->installEventFilter(widget);
}

SettingsGroup::SettingsGroup(QWidget *parent)
    : QWidget(parent)
    , m_rows(new QVBoxLayout(this))
{
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
}

void SettingsGroup::addDivider()
{
    m_rows->addWidget(new SettingsDivider(this));
}

void SettingsGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kGroupRadius, kGroupRadius);
    painter.fillPath(shape, StudioStyle::settingsGroup());
}

SettingsSwitch::SettingsSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SettingsSwitch::sizeHint() const
{
    return {32, 18};
}

void SettingsSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    QColor fill = isChecked() ? StudioStyle::accent() : StudioStyle::primary(0.12);
    if (!isEnabled()) {
        fill.setAlphaF(fill.alphaF() * 0.45);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(QColor(Qt::white));
    painter.setPen(QPen(StudioStyle::primary(0.15), 0.5));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(StudioStyle::accent(), 1.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5),
                                radius + 1,
                                radius + 1);
    }
}

} // namespace kestio
