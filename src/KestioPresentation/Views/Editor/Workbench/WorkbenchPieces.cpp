#include "Editor/Workbench/WorkbenchPieces.h"

#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioStyle.h>

#include <QPainter>
#include <QVariantAnimation>

namespace kestio {

WorkbenchPanel::WorkbenchPanel(std::function<QColor()> colour, QWidget *parent)
    : QWidget(parent)
    , m_colour(std::move(colour))
{}

void WorkbenchPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_colour());
}

WorkbenchPanel *makeDivider(Qt::Orientation orientation, QWidget *parent)
{
    auto *divider = new WorkbenchPanel(&StudioStyle::hairline, parent);
    if (orientation == Qt::Horizontal) {
        divider->setFixedHeight(1);
        divider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        divider->setFixedWidth(1);
        divider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    return divider;
}

WorkbenchSpinner::WorkbenchSpinner(int diameter, QWidget *parent)
    : QWidget(parent)
    , m_turn(new QVariantAnimation(this))
{
    setFixedSize(diameter, diameter);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(1.0);
    m_turn->setDuration(1000);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void WorkbenchSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = qMax(1.5, width() / 8.0);
    const QRectF ring = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    QColor faint = StudioStyle::secondaryLabel();
    faint.setAlphaF(faint.alphaF() * 0.25);
    painter.setPen(QPen(faint, pen));
    painter.drawEllipse(ring);
    painter.setPen(QPen(StudioStyle::secondaryLabel(), pen, Qt::SolidLine, Qt::RoundCap));
    const int start = int(-m_turn->currentValue().toDouble() * 360 * 16);
    painter.drawArc(ring, start, 100 * 16);
}

void WorkbenchSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_turn->start();
}

void WorkbenchSpinner::hideEvent(QHideEvent *event)
{
    m_turn->stop();
    QWidget::hideEvent(event);
}

} // namespace kestio
