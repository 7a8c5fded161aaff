#pragma once

// moc cannot parse <compare>, which the track's identifier brings in.
#ifndef Q_MOC_RUN
#include <KestioApplication/MusicLibraryTrack.h>
#endif

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace kestio {

// One track of the music sheet on a well-coloured rounded row: its symbol, its name elided
// in the middle, and the listen, apply (apply mode only), rename and remove buttons. Kept
// while its track stays listed, so a search only shows and hides rows. Main thread.
class MusicTrackRow final : public QWidget
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void(const MusicLibraryTrack &)> preview;
        std::function<void(const MusicLibraryTrack &)> apply; // empty outside apply mode
        std::function<void(const MusicLibraryTrack &)> rename;
        std::function<void(const MusicLibraryTrack &)> remove;
    };

    MusicTrackRow(MusicLibraryTrack track, Actions actions, QWidget *parent = nullptr);

    const MusicLibraryTrack &track() const { return m_track; }
    // The library may hand back the same id at a new location after a rename.
    void setTrack(MusicLibraryTrack track);
    // Playing flips the listen button to stop; the enabling follows the sheet's phase.
    void setState(bool playing, bool idle, bool writing);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void elideName();

    MusicLibraryTrack m_track;
    Actions m_actions;
    bool m_playing = false;
    QLabel *m_symbol;
    QLabel *m_name;
    QToolButton *m_preview;
    QPushButton *m_apply = nullptr;
    QToolButton *m_rename;
    QToolButton *m_remove;
};

} // namespace kestio
