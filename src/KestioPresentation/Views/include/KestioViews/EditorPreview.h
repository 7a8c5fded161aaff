#pragma once

#include <KestioDomain/Geometry.h>

#include <QRectF>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace kestio {

class EditorWorkbench;
class PlayerView;
class StudioModel;

// The rectangle of a `video`-sized picture fitted into `area` keeping its aspect, centred;
// it may be larger than the video.
QRectF aspectFit(QSizeF video, QSizeF area);

// A transparent layer over the picture while a zoom's centre is being picked: the
// crosshair cursor while the pointer is over it, and a press judged by where it is
// released, in logical pixels: inside the picture (its far right and bottom edges
// excluded) it calls `fixPoint` with the point normalized to the picture. Takes clicks
// only while `accepts` says so. Main thread.
class PreviewPicker final : public QWidget
{
    Q_OBJECT

public:
    PreviewPicker(std::function<bool()> accepts,
                  std::function<void(Point)> fixPoint,
                  QWidget *parent = nullptr);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<bool()> m_accepts;
    std::function<void(Point)> m_fixPoint;
    bool m_pressed = false;
};

// The preview well's content, the first that applies: the picture of the controller's
// player (with the picker over it while the workbench targets a zoom), the rendering
// spinner, the note that everything was deleted, or the unavailable state with its retry
// button. Reads the controller and the workbench; the picture widget lives as long as the
// preview, so a new player keeps the last picture until its first frame. Main thread.
class EditorPreview final : public QWidget
{
    Q_OBJECT

public:
    enum class State {
        Picture,
        Rendering,
        Deleted,
        Unavailable
    };

    EditorPreview(StudioModel &model, EditorWorkbench &workbench, QWidget *parent = nullptr);

    State state() const;
    PlayerView *playerView() const { return m_playerView; }
    // The picture's frame in this widget's coordinates.
    QWidget *picture() const { return m_picture; }

protected:
    void changeEvent(QEvent *event) override;

private:
    class PictureArea;
    class WellPages;

    QWidget *makeRendering();
    QWidget *makeDeleted();
    QWidget *makeUnavailable();
    void refresh();
    void retranslate();
    void placePicture();

    StudioModel &m_model;
    EditorWorkbench &m_workbench;
    WellPages *m_pages = nullptr;
    PictureArea *m_pictureArea = nullptr;
    QWidget *m_picture = nullptr;
    PlayerView *m_playerView = nullptr;
    PreviewPicker *m_picker = nullptr;
    QLabel *m_renderingText = nullptr;
    QLabel *m_deletedText = nullptr;
    QLabel *m_unavailableText = nullptr;
    QPushButton *m_retry = nullptr;
};

} // namespace kestio
