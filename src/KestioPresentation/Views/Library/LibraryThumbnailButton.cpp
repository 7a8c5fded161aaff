#include <KestioViews/LibraryThumbnail.h>
#include <KestioViews/LibraryThumbnailButton.h>

#include <QKeyEvent>
#include <QMouseEvent>

namespace kestio {

LibraryThumbnailButton::LibraryThumbnailButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_thumbnail(new LibraryThumbnail(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

QRectF LibraryThumbnailButton::frame() const
{
    return LibraryThumbnail::frame(width());
}

void LibraryThumbnailButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        click();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        event->ignore();
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

void LibraryThumbnailButton::mouseMoveEvent(QMouseEvent *event)
{
    m_pointerOverFrame = LibraryThumbnail::shape(frame()).contains(event->position());
    updateHighlight();
    QAbstractButton::mouseMoveEvent(event);
}

void LibraryThumbnailButton::leaveEvent(QEvent *event)
{
    m_pointerOverFrame = false;
    updateHighlight();
    QAbstractButton::leaveEvent(event);
}

void LibraryThumbnailButton::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    updateHighlight();
}

void LibraryThumbnailButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    updateHighlight();
}

void LibraryThumbnailButton::updateHighlight()
{
    m_thumbnail->setHighlighted(m_pointerOverFrame || hasFocus());
}

} // namespace kestio
