#pragma once

#include "MusicTrackRow.h"

// moc cannot parse <compare>, which the track's identifier brings in.
#ifndef Q_MOC_RUN
#include <KestioApplication/MusicLibraryTrack.h>
#include <KestioDomain/Uuid.h>
#endif

#include <QWidget>

#include <optional>
#include <vector>

namespace kestio {

class StudioScrollView;

// The music sheet's list of shown tracks inside its scroll view: a column as tall as every
// row, of which only the rows in sight are widgets, taken from a small pool and bound to
// their tracks as the list scrolls or filters, so a search over a thousand tracks moves a
// handful of widgets. Main thread.
class MusicTrackList final : public QWidget
{
    Q_OBJECT

public:
    MusicTrackList(StudioScrollView *scroll, MusicTrackRow::Actions actions);

    void setTracks(std::vector<MusicLibraryTrack> tracks);
    void setState(std::optional<Uuid> playing, bool idle, bool writing);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int contentHeight() const;
    void placeRows();

    StudioScrollView *m_scroll;
    MusicTrackRow::Actions m_actions;
    std::vector<MusicLibraryTrack> m_tracks;
    std::optional<Uuid> m_playing;
    bool m_idle = false;
    bool m_writing = false;
    std::vector<MusicTrackRow *> m_pool;
};

} // namespace kestio
