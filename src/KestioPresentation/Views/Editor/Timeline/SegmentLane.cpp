#include "TimelineElement.h"

#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/TimelineTexts.h>
#include <KestioViews/SegmentLane.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioLanguage.h>
#include <KestioViews/StudioStyle.h>

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace kestio {

namespace {

// Below this final travel a drag on empty space is a click.
constexpr double kCreateTravel = 3;
// A drag on a clip commits only from this final travel on.
constexpr double kEditTravel = 2;
// The widest edge zone of a clip.
constexpr double kEdgeZone = 8;
constexpr double kMiddleWidth = 36;
constexpr double kTitleWidth = 70;
constexpr double kRadius = 4;
constexpr double kGripWidth = 2;
constexpr double kGripHeight = 10;
constexpr double kSpacing = 2;
constexpr double kIconSize = 10;
constexpr int kHintPadding = 8;

double clampedRatio(double value, double whole)
{
    if (!(whole > 0)) {
        return 0;
    }
    const double ratio = value / whole;
    return std::isnan(ratio) ? 0 : std::clamp(ratio, 0.0, 1.0);
}

QColor withAlpha(QColor colour, qreal alpha)
{
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

// A frame filled and bordered inside its own rounded shape, sharp at every scale.
void paintFrame(QPainter &painter, const QRectF &frame, const QColor &fill, const QPen &border)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(frame, kRadius, kRadius);
    const double inset = border.widthF() / 2;
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame.adjusted(inset, inset, -inset, -inset),
                            kRadius - inset,
                            kRadius - inset);
}

} // namespace

std::optional<TimeRange> SegmentLaneModel::range(const std::optional<LaneDraft> &draft) const
{
    if (!draft) {
        return std::nullopt;
    }
    if (const auto *made = std::get_if<LaneCreate>(&*draft)) {
        return made->range;
    }
    const auto &edit = std::get<LaneEdit>(*draft);
    return proposedRange ? proposedRange(edit.id, edit.edge, edit.delta) : std::nullopt;
}

SegmentClipLayout segmentClipLayout(double width)
{
    SegmentClipLayout layout;
    layout.padding = std::min(width / 5, 4.0);
    layout.showsMiddle = width > kMiddleWidth;
    layout.showsTitle = width > kTitleWidth;
    return layout;
}

void segmentClip(QPainter &painter, double width, bool selected, const SegmentClipMiddle &middle)
{
    const double height = SegmentLane::kClipHeight;
    const QRectF frame(0, 0, width, height);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (selected) {
        paintFrame(painter,
                   frame,
                   withAlpha(StudioStyle::accent(), 0.24),
                   QPen(StudioStyle::accent(), 2));
    } else {
        paintFrame(painter, frame, StudioStyle::primary(0.1), QPen(StudioStyle::primary(0.28), 1));
    }
    const SegmentClipLayout layout = segmentClipLayout(width);
    const QColor foreground = StudioStyle::primaryLabel();
    const double gripTop = std::round((height - kGripHeight) / 2);
    const double leading = layout.padding;
    const double trailing = width - layout.padding - kGripWidth;
    painter.setPen(Qt::NoPen);
    painter.setBrush(foreground);
    for (double x : {leading, trailing}) {
        if (x >= 0 && x + kGripWidth <= width) {
            painter.drawRoundedRect(QRectF(x, gripTop, kGripWidth, kGripHeight),
                                    kGripWidth / 2,
                                    kGripWidth / 2);
        }
    }
    if (layout.showsMiddle) {
        const double left = leading + kGripWidth + kSpacing;
        const double room = std::max(trailing - kSpacing - left, 0.0);
        QString title;
        double titleWidth = 0;
        const QFont font = StudioStyle::font(StudioStyle::TextStyle::Caption2);
        const QFontMetricsF metrics(font);
        if (layout.showsTitle && !middle.title.isEmpty()) {
            const double titleRoom = std::max(room - kIconSize - kSpacing, 0.0);
            title = metrics.elidedText(middle.title, Qt::ElideRight, titleRoom);
            titleWidth =
                title.isEmpty() ? 0 : std::min(metrics.horizontalAdvance(title), titleRoom);
        }
        const double content =
            std::min(kIconSize + (titleWidth > 0 ? kSpacing + titleWidth : 0), room);
        const double x = std::round(left + (room - content) / 2);
        const double iconTop = std::round((height - kIconSize) / 2);
        painter.drawPixmap(QPointF(x, iconTop),
                           StudioIcon::pixmap(middle.icon,
                                              QSize(int(kIconSize), int(kIconSize)),
                                              painter.device()->devicePixelRatioF(),
                                              foreground));
        if (titleWidth > 0) {
            painter.setFont(font);
            painter.setPen(foreground);
            painter.drawText(QRectF(x + kIconSize + kSpacing, 0, titleWidth, height),
                             Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                             title);
        }
    }
    painter.restore();
}

// One item's clip: the builder's look at the item's shown range. It takes the mouse grab
// of its own presses; the lane decides what they do.
class SegmentLane::Clip final : public QWidget, public TimelineElement
{
public:
    Clip(SegmentLane &lane, const Uuid &id)
        : QWidget(&lane)
        , m_lane(lane)
        , m_id(id)
    {
        setObjectName(lane.m_fields.clipIdentifier);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(lane.m_clipLabel);
    }

    // Moves and restyles only what changed.
    void set(const SegmentLaneItem &item, TimeRange shown, const QRect &geometry, bool selected)
    {
        m_shown = shown;
        if (geometry != this->geometry()) {
            setGeometry(geometry);
        }
        if (item != m_item || selected != m_selected) {
            m_item = item;
            m_selected = selected;
            setProperty("selected", selected);
            update();
        }
    }

    QAccessible::Role elementRole() const override { return QAccessible::Button; }
    QString elementValue() const override
    {
        return fillPlaceholders(interfaceText(QT_TRANSLATE_NOOP("Kestio", "%@ – %@")),
                                {workbenchTime(m_shown.lower), workbenchTime(m_shown.upper)});
    }
    bool pressable() const override { return true; }
    void press() override
    {
        // Selecting refreshes the lane, this clip included.
        SegmentLane &lane = m_lane;
        const Uuid id = m_id;
        lane.pressClip(id);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_lane.m_fields.clip) {
            return;
        }
        // Clips of one look (most, at a scale) share one rendering, made at the ratio of
        // what is painted on (a grab may differ from the screen).
        QPainter painter(this);
        const qreal ratio = painter.device()->devicePixelRatioF();
        const QString key = QStringLiteral("kestio.segmentClip/%1/%2/%3/%4/%5/%6/%7")
                                .arg(m_lane.m_fields.clipIdentifier)
                                .arg(width())
                                .arg(ratio)
                                .arg(int(m_selected))
                                .arg(int(StudioStyle::isDark()))
                                .arg(StudioStyle::accent().rgba())
                                .arg(m_item.title);
        QPixmap look;
        if (!QPixmapCache::find(key, &look)) {
            look = QPixmap(QSize(width(), height()) * ratio);
            look.setDevicePixelRatio(ratio);
            look.fill(Qt::transparent);
            {
                QPainter rendering(&look);
                m_lane.m_fields.clip(rendering, m_item, width(), m_selected);
            }
            QPixmapCache::insert(key, look);
        }
        painter.drawPixmap(0, 0, look);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        if (event->button() == Qt::LeftButton) {
            m_lane.press(m_id, mapTo(&m_lane, event->position()), event->globalPosition());
        }
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (event->buttons() & Qt::LeftButton) {
            m_lane.move(event->globalPosition());
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            m_lane.release(event->globalPosition());
        }
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        // The menu runs its own loop, in which this clip or even the lane may go; nothing
        // of them is touched after it but through the guard, and the choice acts only then.
        const QPointer<SegmentLane> lane(&m_lane);
        const Uuid id = m_id;
        QMenu menu;
        menu.setObjectName(QStringLiteral("editor.timeline.clipMenu"));
        QAction *remove = menu.addAction(interfaceText(QT_TRANSLATE_NOOP("Kestio", "删除")));
        remove->setObjectName(QStringLiteral("editor.timeline.clipMenu.delete"));
        bool chosen = false;
        QObject::connect(remove, &QAction::triggered, &menu, [&chosen] { chosen = true; });
        menu.exec(event->globalPos());
        if (chosen && lane) {
            lane->removeItem(id);
        }
    }

private:
    SegmentLane &m_lane;
    Uuid m_id;
    SegmentLaneItem m_item;
    TimeRange m_shown;
    bool m_selected = false;
};

SegmentLane::SegmentLane(Fields fields, QWidget *parent)
    : QWidget(parent)
    , m_fields(std::move(fields))
{
    installTimelineElements();
    setObjectName(m_fields.laneIdentifier);
    setFocusPolicy(Qt::NoFocus);
    retranslate();
}

SegmentLane::~SegmentLane() = default;

void SegmentLane::retranslate()
{
    setAccessibleName(interfaceText(m_fields.laneLabel));
    m_hint = interfaceText(m_fields.hint);
    setAccessibleDescription(m_hint);
    m_clipLabel = interfaceText(m_fields.clipLabel);
    for (auto &[id, clip] : m_clips) {
        clip->setAccessibleName(m_clipLabel);
    }
    // The titles come with the items.
    refresh();
}

double SegmentLane::duration() const
{
    return m_fields.duration ? m_fields.duration() : 0;
}

double SegmentLane::position(double time) const
{
    return width() * clampedRatio(time, duration());
}

double SegmentLane::length(double span) const
{
    return position(span);
}

bool SegmentLane::showsHint() const
{
    return m_items.empty() && duration() > 0 && !m_draft;
}

std::optional<TimeRange> SegmentLane::shownRange(const SegmentLaneItem &item) const
{
    if (!item.outputRange) {
        return std::nullopt;
    }
    if (m_draft) {
        if (const auto *edit = std::get_if<LaneEdit>(&*m_draft);
            edit && edit->id == item.id && m_draftRange) {
            return m_draftRange;
        }
    }
    return item.outputRange;
}

TimeRange SegmentLane::createRange(double startX, double currentX) const
{
    const double d = duration();
    const double s = d * clampedRatio(startX, width());
    double e = d * clampedRatio(currentX, width());
    for (const SegmentLaneItem &item : m_items) {
        if (!item.outputRange) {
            continue;
        }
        const TimeRange &range = *item.outputRange;
        if (e <= range.upper && range.upper <= s) {
            e = range.upper;
        }
        if (range.lower >= s) {
            e = std::min(e, range.lower);
        }
    }
    return TimeRange{std::min(s, e), std::max(s, e)};
}

void SegmentLane::refresh()
{
    m_items = m_fields.track.segments ? m_fields.track.segments() : std::vector<SegmentLaneItem>{};
    std::unordered_set<Uuid> shown;
    shown.reserve(m_items.size());
    for (SegmentLaneItem &item : m_items) {
        item.selected = m_fields.track.isSelected && m_fields.track.isSelected(item.id);
        if (!shownRange(item)) {
            continue;
        }
        shown.insert(item.id);
        Clip *&clip = m_clips[item.id];
        if (!clip) {
            clip = new Clip(*this, item.id);
            placeClip(*clip, item);
            clip->show();
        } else {
            placeClip(*clip, item);
        }
    }
    std::vector<Uuid> gone;
    for (const auto &[id, clip] : m_clips) {
        if (!shown.contains(id)) {
            gone.push_back(id);
        }
    }
    for (const Uuid &id : gone) {
        dropClip(id);
    }
    update();
}

void SegmentLane::placeClip(Clip &clip, const SegmentLaneItem &item)
{
    const std::optional<TimeRange> shown = shownRange(item);
    if (!shown) {
        return;
    }
    const int left = int(std::lround(position(shown->lower)));
    const int right = int(std::lround(position(shown->upper)));
    const QRect geometry(left, (kHeight - kClipHeight) / 2, std::max(2, right - left), kClipHeight);
    bool selected = item.selected;
    if (m_draft) {
        if (const auto *edit = std::get_if<LaneEdit>(&*m_draft); edit && edit->id == item.id) {
            selected = true;
        }
    }
    clip.set(item, *shown, geometry, selected);
}

void SegmentLane::dropClip(const Uuid &id)
{
    const auto found = m_clips.find(id);
    if (found == m_clips.end()) {
        return;
    }
    Clip *clip = found->second;
    m_clips.erase(found);
    if (m_drag && m_drag->item == id) {
        // The grab goes with the clip, and so does the rest of its drag.
        m_drag.reset();
        setDraft(std::nullopt);
    }
    // It may be inside its own event (its context menu).
    clip->hide();
    clip->deleteLater();
}

QRect SegmentLane::outlineRect() const
{
    if (!m_draft) {
        return {};
    }
    const auto *create = std::get_if<LaneCreate>(&*m_draft);
    if (!create) {
        return {};
    }
    const double a = position(create->range.lower);
    const double l = std::max(2.0, length(create->range.length()));
    return QRectF(a, (kHeight - kClipHeight) / 2.0, l, kClipHeight).toAlignedRect();
}

void SegmentLane::setDraft(std::optional<LaneDraft> draft)
{
    if (draft == m_draft) {
        return;
    }
    const bool hint = showsHint();
    const QRect outline = outlineRect();
    std::optional<Uuid> edited;
    for (const auto *d : {&m_draft, &draft}) {
        if (*d) {
            if (const auto *edit = std::get_if<LaneEdit>(&**d)) {
                edited = edit->id;
            }
        }
    }
    m_draft = std::move(draft);
    m_draftRange = m_fields.track.range(m_draft);
    if (hint != showsHint()) {
        update();
    } else {
        update(outline.united(outlineRect()));
    }
    if (edited) {
        const auto clip = m_clips.find(*edited);
        const auto item = std::find_if(m_items.begin(), m_items.end(), [&](const auto &i) {
            return i.id == *edited;
        });
        if (clip != m_clips.end() && item != m_items.end()) {
            placeClip(*clip->second, *item);
        }
    }
    if (m_fields.draftChanged) {
        m_fields.draftChanged(m_draftRange);
    }
}

void SegmentLane::clearDraft()
{
    setDraft(std::nullopt);
}

void SegmentLane::press(std::optional<Uuid> item, QPointF lanePosition, QPointF globalPosition)
{
    if (m_drag) {
        // A drag whose release never came (its window lost the grab).
        m_drag.reset();
        setDraft(std::nullopt);
    }
    m_drag = Drag{item, lanePosition.x(), globalPosition, 0};
    // A press is the drag's first change.
    change(0);
}

void SegmentLane::move(QPointF globalPosition)
{
    if (m_drag) {
        change(globalPosition.x() - m_drag->startGlobal.x());
    }
}

void SegmentLane::change(double travel)
{
    m_drag->travel = travel;
    if ((m_fields.cancelled && m_fields.cancelled()) || !(duration() > 0)) {
        return;
    }
    if (m_draft) {
        if (std::holds_alternative<LaneCreate>(*m_draft)) {
            setDraft(LaneCreate{createRange(m_drag->startX, m_drag->startX + travel)});
        } else {
            LaneEdit edit = std::get<LaneEdit>(*m_draft);
            edit.delta = travel * edit.secondsPerPoint;
            setDraft(edit);
        }
        return;
    }
    std::optional<TimeRange> range;
    if (m_drag->item && m_fields.track.outputRange) {
        range = m_fields.track.outputRange(*m_drag->item);
    }
    if (range) {
        const double x0 = position(range->lower);
        const double x1 = position(range->upper);
        const double third = (x1 - x0) / 3;
        const double zone = third < kEdgeZone ? third : kEdgeZone;
        const double sx = m_drag->startX;
        TrackRangeEdit edge = TrackRangeEdit::Move;
        if (sx - x0 < zone) {
            edge = TrackRangeEdit::Leading;
        } else if (x1 - sx < zone) {
            edge = TrackRangeEdit::Trailing;
        }
        const double points = width();
        setDraft(LaneEdit{*m_drag->item, edge, points > 0 ? duration() / points : 0, 0});
    } else {
        // A clip whose item has lost its range by now is empty space.
        m_drag->item.reset();
        setDraft(LaneCreate{createRange(m_drag->startX, m_drag->startX + travel)});
    }
    if (m_fields.track.beginGesture) {
        m_fields.track.beginGesture();
    }
    if (m_fields.focus) {
        m_fields.focus();
    }
}

void SegmentLane::release(QPointF globalPosition)
{
    if (!m_drag) {
        return;
    }
    const Drag drag = *m_drag;
    m_drag.reset();
    const double travel = globalPosition.x() - drag.startGlobal.x();
    const bool cancelled = m_fields.cancelled && m_fields.cancelled();
    const std::optional<LaneDraft> draft = m_draft;
    setDraft(std::nullopt);
    if (m_fields.resetCancelled) {
        m_fields.resetCancelled();
    }
    if (cancelled || !draft) {
        return;
    }
    const SegmentLaneModel &track = m_fields.track;
    if (std::holds_alternative<LaneCreate>(*draft)) {
        if (std::abs(travel) < kCreateTravel) {
            track.select(std::nullopt);
        } else {
            track.create(createRange(drag.startX, drag.startX + travel));
        }
        return;
    }
    const LaneEdit edit = std::get<LaneEdit>(*draft);
    track.select(edit.id);
    if (std::abs(travel) >= kEditTravel) {
        track.commit(edit.id, edit.edge, travel * edit.secondsPerPoint);
    }
}

void SegmentLane::removeItem(const Uuid &id)
{
    if (m_fields.track.remove) {
        m_fields.track.remove(id);
    }
}

void SegmentLane::pressClip(const Uuid &id)
{
    if (m_fields.focus) {
        m_fields.focus();
    }
    if (m_fields.track.select) {
        m_fields.track.select(id);
    }
}

void SegmentLane::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // The well: its rounded ends only where they are exposed, a plain fill between them (a
    // clip moving in a long lane exposes a few pixels of it).
    const QRect exposed = event->rect();
    const int corner = int(std::ceil(kRadius));
    const QColor well = StudioStyle::well();
    painter.fillRect(exposed.intersected(rect().adjusted(corner, 0, -corner, 0)), well);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(well);
    const int end = std::min(width(), 4 * corner);
    for (const QRect &part :
         {QRect(0, 0, corner, height()), QRect(width() - corner, 0, corner, height())}) {
        if (part.intersects(exposed)) {
            painter.save();
            painter.setClipRect(part, Qt::IntersectClip);
            const double x = part.left() == 0 ? 0 : width() - end;
            painter.drawRoundedRect(QRectF(x, 0, end, height()), kRadius, kRadius);
            painter.restore();
        }
    }
    if (showsHint()) {
        painter.setFont(StudioStyle::font(StudioStyle::TextStyle::Caption));
        painter.setPen(StudioStyle::secondaryLabel());
        painter.drawText(QRectF(kHintPadding, 0, width() - kHintPadding, height()),
                         Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         m_hint);
    }
    if (m_draft && std::holds_alternative<LaneCreate>(*m_draft)) {
        const auto &range = std::get<LaneCreate>(*m_draft).range;
        const QRectF outline(position(range.lower),
                             (kHeight - kClipHeight) / 2.0,
                             std::max(2.0, length(range.length())),
                             kClipHeight);
        paintFrame(painter,
                   outline,
                   withAlpha(StudioStyle::accent(), 0.24),
                   QPen(StudioStyle::accent(), 2));
    }
}

void SegmentLane::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton) {
        press(std::nullopt, event->position(), event->globalPosition());
    }
}

void SegmentLane::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        move(event->globalPosition());
    }
}

void SegmentLane::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        release(event->globalPosition());
    }
}

void SegmentLane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refresh();
}

void SegmentLane::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange) {
        update();
        for (auto &[id, clip] : m_clips) {
            clip->update();
        }
    }
    QWidget::changeEvent(event);
}

} // namespace kestio
