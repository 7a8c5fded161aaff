#pragma once

#include <KestioViews/LibraryThumbnailButton.h>

namespace kestio {

// The first cell of the library grid: a LibraryThumbnail filled with the new-recording
// gradient, holding a white plus in a 44-px accent circle and "新录制" under it. As high as
// a card's thumbnail; the rounded frame takes clicks and hovering. Identifier
// "library.newRecording". Main thread.
class NewRecordingTile final : public LibraryThumbnailButton
{
    Q_OBJECT

public:
    explicit NewRecordingTile(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &position) const override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
};

} // namespace kestio
