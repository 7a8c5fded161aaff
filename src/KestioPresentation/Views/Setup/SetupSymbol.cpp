#include "Setup/SetupSymbol.h"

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

} // namespace kestio
