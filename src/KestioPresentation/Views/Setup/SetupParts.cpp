#include "Setup/SetupParts.h"

#include <KestioViews/StudioStyle.h>

#include <QEvent>
#include <QPainter>

namespace kestio {

SetupSymbol::SetupSymbol(QString name, int size, StudioIcon::Tint tint, QWidget *parent)
    : QWidget(parent)
    , m_name(std::move(name))
    , m_tint(std::move(tint))
    , m_size(size)
{
    setFixedSize(size, size);
    setAccessibleName(QString());
}

void SetupSymbol::setSymbol(QString name, StudioIcon::Tint tint)
{
    m_name = std::move(name);
    m_tint = std::move(tint);
    update();
}

void SetupSymbol::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    StudioIcon::named(m_name, m_tint)
        .paint(&painter, rect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

SecondaryLabel::SecondaryLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    restyle();
}

void SecondaryLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::ApplicationPaletteChange) {
        restyle();
    }
}

void SecondaryLabel::restyle()
{
    // Disabled text keeps the theme's own colour.
    const QColor wanted = StudioStyle::secondaryLabel();
    if (palette().color(QPalette::Active, QPalette::WindowText) == wanted) {
        return;
    }
    QPalette secondary = palette();
    secondary.setColor(QPalette::Active, QPalette::WindowText, wanted);
    secondary.setColor(QPalette::Inactive, QPalette::WindowText, wanted);
    setPalette(secondary);
}

SetupDivider::SetupDivider(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
{
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void SetupDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), StudioStyle::hairline());
}

} // namespace kestio
