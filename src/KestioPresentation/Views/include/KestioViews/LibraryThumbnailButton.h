#pragma once

#include <QAbstractButton>
#include <QRectF>

namespace kestio {

class LibraryThumbnail;

// A cell of the library grid drawn around a LibraryThumbnail at its top: the frame is
// highlighted while the pointer is over it or the cell has keyboard focus, Return opens
// like a click, and the arrow keys are left to the grid, which moves between its cells.
// Main thread.
class LibraryThumbnailButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit LibraryThumbnailButton(QWidget *parent = nullptr);

    const LibraryThumbnail *thumbnail() const { return m_thumbnail; }

protected:
    // The thumbnail's frame: 16:9 across the whole width.
    QRectF frame() const;
    LibraryThumbnail *frameThumbnail() const { return m_thumbnail; }

    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void updateHighlight();

    LibraryThumbnail *m_thumbnail;
    bool m_pointerOverFrame = false;
};

} // namespace kestio
