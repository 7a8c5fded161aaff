#include <KestioViews/StudioPreviewWell.h>
#include <KestioViews/StudioStyle.h>

#include <QEvent>
#include <QGridLayout>
#include <QPainter>

namespace kestio {

StudioPreviewWell::StudioPreviewWell(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("studio.previewWell"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
}

void StudioPreviewWell::setContent(QWidget *content)
{
    auto *grid = static_cast<QGridLayout *>(layout());
    if (m_content) {
        grid->removeWidget(m_content);
        delete m_content;
    }
    m_content = content;
    if (!content) {
        return;
    }
    // Centred unless the content itself asks to fill an axis.
    Qt::Alignment alignment;
    const QSizePolicy policy = content->sizePolicy();
    if (!(policy.horizontalPolicy() & QSizePolicy::ExpandFlag)) {
        alignment |= Qt::AlignHCenter;
    }
    if (!(policy.verticalPolicy() & QSizePolicy::ExpandFlag)) {
        alignment |= Qt::AlignVCenter;
    }
    grid->addWidget(content, 0, 0, alignment);
}

void StudioPreviewWell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF bounds = QRectF(rect());
    const qreal radius = StudioStyle::kPreviewWellRadius;
    painter.setPen(Qt::NoPen);
    painter.setBrush(StudioStyle::well());
    painter.drawRoundedRect(bounds, radius, radius);
    // One logical pixel, inside the edge.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(StudioStyle::hairline(), 1));
    painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

void StudioPreviewWell::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        update();
    }
}

StudioPreviewWell *studioPreviewWell(QWidget *content, QWidget *parent)
{
    auto *well = new StudioPreviewWell(parent);
    well->setContent(content);
    return well;
}

} // namespace kestio
