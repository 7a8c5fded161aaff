#pragma once

#include <QAbstractButton>

namespace kestio {

class LibraryThumbnail;

// The first cell of the library grid: a LibraryThumbnail filled with the new-recording
// gradient, holding a white plus in a 44-px accent circle and "新录制" under it. As high as
// a card's thumbnail; the rounded frame takes clicks and hovering. Identifier
// "library.newRecording". Main thread.
class NewRecordingTile final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit NewRecordingTile(QWidget *parent = nullptr);

    const LibraryThumbnail *thumbnail() const { return m_thumbnail; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &position) const override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void retranslate();
    void updateHighlight();
    QRectF frame() const;

    LibraryThumbnail *m_thumbnail;
    bool m_pointerOverFrame = false;
};

} // namespace kestio
