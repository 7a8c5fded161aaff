#include "MusicTrackList.h"

#include <KestioViews/StudioScrollView.h>

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace kestio {

namespace {

constexpr int kPadding = 16;
constexpr int kSpacing = 8;
// 8 above and below a 28-pixel button.
constexpr int kRowHeight = 44;
constexpr int kPitch = kRowHeight + kSpacing;

} // namespace

MusicTrackList::MusicTrackList(StudioScrollView *scroll, MusicTrackRow::Actions actions)
    : QWidget(scroll)
    , m_scroll(scroll)
    , m_actions(std::move(actions))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_scroll->verticalScrollBar(),
            &QScrollBar::valueChanged,
            this,
            &MusicTrackList::placeRows);
    m_scroll->viewport()->installEventFilter(this);
}

void MusicTrackList::setTracks(std::vector<MusicLibraryTrack> tracks)
{
    m_tracks = std::move(tracks);
    setFixedHeight(contentHeight());
    updateGeometry();
    placeRows();
}

void MusicTrackList::setState(std::optional<Uuid> playing, bool idle, bool writing)
{
    m_playing = playing;
    m_idle = idle;
    m_writing = writing;
    placeRows();
}

int MusicTrackList::contentHeight() const
{
    const int count = static_cast<int>(m_tracks.size());
    return count == 0 ? 0 : 2 * kPadding + count * kRowHeight + (count - 1) * kSpacing;
}

QSize MusicTrackList::sizeHint() const
{
    return {m_scroll->viewport()->width(), contentHeight()};
}

QSize MusicTrackList::minimumSizeHint() const
{
    return {0, contentHeight()};
}

bool MusicTrackList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) {
        placeRows();
    }
    return QWidget::eventFilter(watched, event);
}

void MusicTrackList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeRows();
}

void MusicTrackList::placeRows()
{
    const int count = static_cast<int>(m_tracks.size());
    const int top = m_scroll->verticalScrollBar()->value();
    const int bottom = top + m_scroll->viewport()->height();
    const int first = std::clamp((top - kPadding) / kPitch, 0, std::max(count - 1, 0));
    const int last = std::clamp((bottom - kPadding) / kPitch, -1, count - 1);
    std::size_t used = 0;
    for (int i = first; i <= last; ++i, ++used) {
        if (used == m_pool.size()) {
            m_pool.push_back(new MusicTrackRow(m_tracks[i], m_actions, this));
        }
        MusicTrackRow *row = m_pool[used];
        if (!(row->track() == m_tracks[i])) {
            row->setTrack(m_tracks[i]);
        }
        row->setState(m_playing == m_tracks[i].id, m_idle, m_writing);
        row->setGeometry(kPadding, kPadding + i * kPitch, width() - 2 * kPadding, kRowHeight);
        row->show();
    }
    for (; used < m_pool.size(); ++used) {
        m_pool[used]->hide();
    }
}

} // namespace kestio
