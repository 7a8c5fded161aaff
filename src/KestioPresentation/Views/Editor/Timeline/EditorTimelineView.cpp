#include "TimelineElement.h"

#include <KestioDomain/EditTimeline.h>
#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioPresentation/TimelineTexts.h>
#include <KestioViews/EditorShortcuts.h>
#include <KestioViews/EditorTimelineView.h>
#include <KestioViews/SegmentLane.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioLanguage.h>
#include <KestioViews/StudioScrollView.h>
#include <KestioViews/StudioStyle.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>

namespace kestio {

namespace {

constexpr int kHeaderHeight = 29;
constexpr int kPadding = 16;
constexpr int kLabelColumn = 52;
constexpr int kLanesMinimum = 115;
constexpr double kMinimumScale = 1;
constexpr double kMaximumScale = 8;
constexpr int kSliderSteps = 100;
// Below this final travel a lane drag is a click.
constexpr double kClickTravel = 3;
// A clip shows its label only when wider than this.
constexpr double kClipLabelWidth = 58;
// The ruler aims at one major tick per this many pixels; a label needs this much room.
constexpr double kRulerSpacing = 72;
constexpr double kRulerLabelRoom = 36;

QToolButton *makeButton(const QString &icon, const char *name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    button->setIcon(StudioIcon::named(icon));
    button->setIconSize(QSize(16, 16));
    StudioStyle::setControlSize(button, StudioStyle::ControlSize::Small);
    return button;
}

double durationOf(const StudioModel &model)
{
    return model.timeline() ? model.timeline()->duration() : 0;
}

// A one-pixel line that stays sharp at every device pixel ratio.
void fillColumn(QPainter &painter, double x, double top, double height, const QColor &colour)
{
    painter.fillRect(QRectF(std::floor(x), top, 1, height), colour);
}

} // namespace

// A row of the content; reports what it paints, so the playhead's cost can be measured.
class EditorTimelineView::Row : public QWidget
{
public:
    Row(EditorTimelineView &view, QWidget *parent)
        : QWidget(parent)
        , m_view(view)
    {}

protected:
    void paintEvent(QPaintEvent *event) override { m_view.notePainted(this, event->region()); }

    EditorTimelineView &m_view;
};

// The time ruler: ticks and labels, and scrubbing on press and drag.
class EditorTimelineView::Ruler final : public Row, public TimelineElement
{
public:
    Ruler(EditorTimelineView &view, QWidget *parent)
        : Row(view, parent)
    {
        setObjectName(QStringLiteral("editorTimeRuler"));
        setAccessibleName(interfaceText(QT_TRANSLATE_NOOP("Kestio", "时间标尺")));
    }

    void retranslate()
    {
        setAccessibleName(interfaceText(QT_TRANSLATE_NOOP("Kestio", "时间标尺")));
    }
    void playheadMoved()
    {
        QAccessibleValueChangeEvent changed(this, elementValue());
        QAccessible::updateAccessibility(&changed);
    }

    QAccessible::Role elementRole() const override { return QAccessible::Slider; }
    QString elementValue() const override { return workbenchTime(m_view.m_model.playhead()); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        Row::paintEvent(event);
        const double d = durationOf(m_view.m_model);
        const double w = width();
        if (d <= 0 || w <= 0) {
            return;
        }
        // Only the ticks whose lines or labels reach the exposed strip.
        const QRect exposed = event->rect();
        QPainter painter(this);
        QColor tick = StudioStyle::secondaryLabel();
        tick.setAlphaF(tick.alphaF() * 0.6);
        QFont font;
        font.setFamilies(
            {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono CJK SC")});
        font.setStyleHint(QFont::Monospace);
        font.setPixelSize(9);
        painter.setFont(font);
        painter.setPen(StudioStyle::secondaryLabel());
        const int ascent = painter.fontMetrics().ascent();
        for (const RulerTick &item : rulerTicks(d, w)) {
            if (item.x + kRulerLabelRoom < exposed.left() || item.x > exposed.right() + 1) {
                continue;
            }
            const double length = item.major ? 6 : 3;
            fillColumn(painter, item.x, height() - length, length, tick);
            if (!item.label.isEmpty()) {
                painter.drawText(QPointF(item.x + 3, 1 + ascent), item.label);
            }
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            m_scrubbing = true;
            scrubTo(event->position().x());
        }
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (m_scrubbing) {
            scrubTo(event->position().x());
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (m_scrubbing && event->button() == Qt::LeftButton) {
            m_scrubbing = false;
            m_view.m_model.seek(m_view.time(event->position().x(), width()));
            m_view.m_model.endScrub();
        }
    }

private:
    void scrubTo(double x)
    {
        m_view.setFocus(Qt::MouseFocusReason);
        m_view.m_model.beginScrub();
        m_view.m_model.seek(m_view.time(x, width()));
    }

    bool m_scrubbing = false;
};

// One speed section's clip: its frame and label. The lane handles the mouse.
class EditorTimelineView::FootageClip final : public QWidget, public TimelineElement
{
public:
    FootageClip(QWidget *parent,
                PlaybackSpeed speed,
                TimeRange range,
                double length,
                bool selected,
                std::function<void()> select)
        : QWidget(parent)
        , m_select(std::move(select))
        , m_speed(speed)
        , m_length(length)
        , m_selected(selected)
    {
        setObjectName(QStringLiteral("editor.footage.section"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setProperty("showsLabel", showsLabel());
        setAccessibleName(interfaceText(QT_TRANSLATE_NOOP("Kestio", "素材片段")));
        m_value = fillPlaceholders(
            interfaceText(QT_TRANSLATE_NOOP("Kestio", "%@ – %@, %@")),
            {workbenchTime(range.lower), workbenchTime(range.upper), displayRate(speed)});
    }

    QAccessible::Role elementRole() const override { return QAccessible::Button; }
    QString elementValue() const override { return m_value; }
    bool pressable() const override { return true; }
    void press() override
    {
        // Selecting rebuilds the clips, this one included.
        const std::function<void()> select = m_select;
        select();
    }

    bool selected() const { return m_selected; }
    bool showsLabel() const { return m_length > kClipLabelWidth; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF frame = QRectF(rect());
        if (m_selected) {
            QColor fill = StudioStyle::accent();
            fill.setAlphaF(0.24);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(frame, 4, 4);
            painter.setPen(QPen(StudioStyle::accent(), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 3, 3);
        } else {
            painter.setPen(QPen(StudioStyle::primary(0.28), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
        if (showsLabel()) {
            const QColor colour = StudioStyle::secondaryLabel();
            const int icon = 11;
            painter.drawPixmap(QPointF(6, (height() - icon) / 2.0),
                               StudioIcon::pixmap(QStringLiteral("film"),
                                                  QSize(icon, icon),
                                                  devicePixelRatioF(),
                                                  colour));
            painter.setFont(StudioStyle::font(StudioStyle::TextStyle::Caption2));
            painter.setPen(colour);
            painter.drawText(QRectF(6 + icon + 4, 0, width() - icon - 14, height()),
                             Qt::AlignVCenter | Qt::AlignLeft,
                             displayRate(m_speed));
        }
    }

private:
    std::function<void()> m_select;
    QString m_value;
    PlaybackSpeed m_speed;
    double m_length;
    bool m_selected;
};

// The footage lane: its background, the split marks and the range overlay, the clips as
// children, and the one drag that selects a range or, as a click, a section.
class EditorTimelineView::FootageLane final : public Row
{
public:
    FootageLane(EditorTimelineView &view, QWidget *parent)
        : Row(view, parent)
    {
        setObjectName(QStringLiteral("editorSourceLane"));
        setAccessibleName(interfaceText(QT_TRANSLATE_NOOP("Kestio", "素材轨")));
    }

    void retranslate()
    {
        setAccessibleName(interfaceText(QT_TRANSLATE_NOOP("Kestio", "素材轨")));
        rebuild();
    }

    // The clips again, from the timeline, the selection and the width.
    void rebuild()
    {
        for (QWidget *clip : m_clips) {
            delete clip;
        }
        m_clips.clear();
        m_marks.clear();
        const auto &timeline = m_view.m_model.timeline();
        if (timeline) {
            const double w = width();
            const auto *section =
                std::get_if<SpeedSectionSelection>(&m_view.m_model.editorSelection());
            for (const SpeedSection &item : timeline->speedSections()) {
                const std::optional<TimeRange> range = timeline->outputRange(item);
                if (!range) {
                    continue;
                }
                const double a = m_view.offset(range->lower, w);
                const double b = m_view.offset(range->upper, w);
                if (!m_clips.empty()) {
                    m_marks.push_back(a);
                }
                const bool selected = section && section->sourceStart == item.sourceStart;
                StudioModel &model = m_view.m_model;
                const double start = range->lower;
                auto *clip =
                    new FootageClip(this, item.speed, *range, b - a, selected, [&model, start] {
                        model.selectSpeedSection(start);
                    });
                const int left = static_cast<int>(std::floor(a));
                clip->setGeometry(left,
                                  0,
                                  std::max(1, static_cast<int>(std::ceil(b)) - left),
                                  height());
                clip->show();
                m_clips.push_back(clip);
            }
        }
        update();
    }

    const std::vector<QWidget *> &clips() const { return m_clips; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        Row::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const double d = durationOf(m_view.m_model);
        painter.setBrush(d > 0 ? StudioStyle::primary(0.16) : StudioStyle::well());
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (double x : m_marks) {
            fillColumn(painter, x, 0, height(), StudioStyle::primary(0.48));
        }
        std::optional<TimeRange> overlay = m_view.m_footageDraft;
        if (!overlay) {
            if (const auto *footage =
                    std::get_if<FootageSelection>(&m_view.m_model.editorSelection())) {
                overlay = footage->range;
            }
        }
        if (overlay) {
            const double a = m_view.offset(overlay->lower, width());
            const double b = m_view.offset(overlay->upper, width());
            const QRectF area(a, 0, std::max(b - a, 1.0), height());
            QColor fill = StudioStyle::accent();
            fill.setAlphaF(0.24);
            painter.fillRect(area, fill);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(StudioStyle::accent(), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(area.adjusted(1, 1, -1, -1));
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton) {
            return;
        }
        m_dragging = true;
        m_start = event->position().x();
        m_view.m_model.pauseForTimelineEdit();
        m_view.setFocus(Qt::MouseFocusReason);
        dragTo(m_start);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (m_dragging) {
            dragTo(event->position().x());
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!m_dragging || event->button() != Qt::LeftButton) {
            return;
        }
        m_dragging = false;
        if (m_view.m_cancelled) {
            m_view.m_cancelled = false;
            return;
        }
        const double end = event->position().x();
        const std::optional<TimeRange> draft = spanTo(end);
        m_view.setFootageDraft(std::nullopt);
        if (std::abs(end - m_start) < kClickTravel) {
            m_view.m_model.selectSpeedSection(m_view.time(end, width()));
        } else if (draft && draft->upper > draft->lower) {
            m_view.m_model.selectFootage(draft);
        } else {
            m_view.m_model.selectFootage(std::nullopt);
        }
    }

private:
    std::optional<TimeRange> spanTo(double x) const
    {
        const double a = m_view.time(m_start, width());
        const double b = m_view.time(x, width());
        return TimeRange{std::min(a, b), std::max(a, b)};
    }

    void dragTo(double x)
    {
        if (!m_view.m_cancelled) {
            m_view.setFootageDraft(spanTo(x));
        }
    }

    std::vector<QWidget *> m_clips;
    std::vector<double> m_marks;
    bool m_dragging = false;
    double m_start = 0;
};

// The playhead: its line and head, a narrow overlay above the rows.
class EditorTimelineView::Playhead final : public QWidget
{
public:
    explicit Playhead(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("editor.playhead"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    void place(int line, int head)
    {
        const int left = std::min(line, head);
        const int right = std::max(line + 1, head + 9);
        m_line = line - left;
        m_head = head - left;
        setGeometry(left, 0, right - left, kPlayheadHeight);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(m_line, 0, 1, kPlayheadHeight), StudioStyle::accent());
        const int size = 9;
        painter.drawPixmap(QPointF(m_head, 0),
                           StudioIcon::pixmap(QStringLiteral("bookmark.fill"),
                                              QSize(size, size),
                                              devicePixelRatioF(),
                                              StudioStyle::accent()));
    }

private:
    int m_line = 0;
    int m_head = 0;
};

EditorTimelineView::EditorTimelineView(StudioModel &model,
                                       EditorShortcuts &shortcuts,
                                       QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_shortcuts(shortcuts)
{
    installTimelineElements();
    setObjectName(QStringLiteral("editorTimeline"));
    setFocusPolicy(Qt::ClickFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(6);

    auto *header = new QWidget(this);
    header->setFixedHeight(kHeaderHeight);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(kPadding, 0, kPadding, 0);
    headerRow->setSpacing(8);
    m_split = makeButton(QStringLiteral("rectangle.split.2x1"), "editor.footage.split", header);
    m_delete = makeButton(QStringLiteral("trash"), "editorDeleteSelection", header);
    m_divider = new QWidget(header);
    m_divider->setObjectName(QStringLiteral("editor.timeline.divider"));
    m_divider->setFixedSize(1, 16);
    m_divider->setAutoFillBackground(true);
    m_undo = makeButton(QStringLiteral("arrow.uturn.backward"), "editorUndo", header);
    m_redo = makeButton(QStringLiteral("arrow.uturn.forward"), "editorRedo", header);
    auto *rulerGlyph = new QLabel(header);
    rulerGlyph->setObjectName(QStringLiteral("editor.timeline.rulerGlyph"));
    rulerGlyph->setPixmap(StudioIcon::named(QStringLiteral("ruler")).pixmap(14, 14));
    m_slider = new QSlider(Qt::Horizontal, header);
    m_slider->setObjectName(QStringLiteral("editorTimelineScale"));
    m_slider->setFocusPolicy(Qt::NoFocus);
    m_slider->setRange(int(kMinimumScale * kSliderSteps), int(kMaximumScale * kSliderSteps));
    m_slider->setMinimumWidth(46);
    m_slider->setMaximumWidth(85);
    StudioStyle::setControlSize(m_slider, StudioStyle::ControlSize::Small);
    headerRow->addWidget(m_split);
    headerRow->addWidget(m_delete);
    headerRow->addWidget(m_divider);
    headerRow->addWidget(m_undo);
    headerRow->addWidget(m_redo);
    headerRow->addSpacing(3);
    headerRow->addStretch(1);
    headerRow->addWidget(rulerGlyph);
    headerRow->addWidget(m_slider, 1);
    column->addWidget(header);

    m_lanesArea = new QWidget(this);
    m_lanesArea->setObjectName(QStringLiteral("editor.timeline.lanes"));
    m_lanesArea->setMinimumHeight(kLanesMinimum);
    auto *labelColumn = new QWidget(m_lanesArea);
    auto *labels = new QVBoxLayout(labelColumn);
    labels->setContentsMargins(kPadding, 0, 0, 0);
    labels->setSpacing(kRowSpacing);
    labels->addSpacing(kRulerHeight);
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(labelColumn);
        label->setFixedHeight(kLaneHeight);
        label->setFont(StudioStyle::font(StudioStyle::TextStyle::Caption));
        labels->addWidget(label);
        m_laneLabels.push_back(label);
    }
    labels->addStretch(1);
    labelColumn->setGeometry(0, 0, kLabelColumn, kContentHeight);

    m_scroll = new StudioScrollView(Qt::Horizontal, m_lanesArea);
    m_scroll->setObjectName(QStringLiteral("editor.timeline.scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("editor.timeline.content"));
    m_content->setAutoFillBackground(false);
    m_ruler = new Ruler(*this, m_content);
    m_footage = new FootageLane(*this, m_content);
    m_zoomSlot = new Row(*this, m_content);
    m_zoomSlot->setObjectName(QStringLiteral("editor.timeline.zoomSlot"));
    m_subtitleSlot = new Row(*this, m_content);
    m_subtitleSlot->setObjectName(QStringLiteral("editor.timeline.subtitleSlot"));
    makeSegmentLanes();
    m_playhead = new Playhead(m_content);
    m_playhead->raise();
    m_scroll->setWidget(m_content);
    column->addWidget(m_lanesArea, 1);
    m_lanesArea->installEventFilter(this);
    m_scroll->viewport()->installEventFilter(this);

    auto *footer = new QWidget(this);
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(kPadding, 0, kPadding, 0);
    // The range changes with every move of a drag: its label sits outside the layouts, so a
    // new text repaints only the label and lays nothing out again.
    m_footerHolder = new QWidget(footer);
    m_footerRange = new QLabel(m_footerHolder);
    m_footerRange->setObjectName(QStringLiteral("editor.timeline.footerRange"));
    m_footerScale = new QLabel(footer);
    m_footerScale->setObjectName(QStringLiteral("editor.timeline.footerScale"));
    for (QLabel *label : {m_footerRange, m_footerScale}) {
        label->setFont(StudioStyle::font(StudioStyle::TextStyle::Caption2));
        label->setTextFormat(Qt::PlainText);
    }
    m_footerHolder->setMinimumHeight(m_footerRange->sizeHint().height());
    m_footerHolder->installEventFilter(this);
    footerRow->addWidget(m_footerHolder, 1);
    footerRow->addWidget(m_footerScale);
    column->addWidget(footer);

    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        setScale(double(value) / kSliderSteps);
    });
    connect(m_split, &QToolButton::clicked, this, [this] { m_model.splitFootage(); });
    connect(m_delete, &QToolButton::clicked, this, [this] {
        m_model.deleteTimelineItem(m_model.editorSelection());
    });
    connect(m_undo, &QToolButton::clicked, this, [this] { m_model.undo(); });
    connect(m_redo, &QToolButton::clicked, this, [this] { m_model.redo(); });

    connect(&m_model, &StudioModel::timelineChanged, this, [this] {
        layoutContent();
        refreshButtons();
    });
    connect(&m_model, &StudioModel::editorSelectionChanged, this, [this] {
        m_footage->rebuild();
        m_zoomLane->refresh();
        m_subtitleLane->refresh();
        refreshButtons();
        refreshFooter();
    });
    connect(&m_model, &StudioModel::playheadChanged, this, [this] {
        placePlayhead();
        refreshButtons();
    });
    connect(&m_model, &StudioModel::exportingChanged, this, [this] { refreshButtons(); });
    connect(&m_shortcuts, &EditorShortcuts::changed, this, [this] { retranslate(); });
    m_focusConnection =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            focusMoved(now);
        });

    setScale(1);
    refreshColours();
    retranslate();
    layoutContent();
    refreshButtons();
}

EditorTimelineView::~EditorTimelineView()
{
    // Hiding the children below moves the focus: nothing of this view may answer then.
    disconnect(m_focusConnection);
}

void EditorTimelineView::setScale(double scale)
{
    const double clamped =
        std::clamp(std::isfinite(scale) ? scale : kMinimumScale, kMinimumScale, kMaximumScale);
    {
        const QSignalBlocker block(m_slider);
        m_slider->setValue(int(std::lround(clamped * kSliderSteps)));
    }
    if (clamped == m_scale && m_content->width() > 0) {
        return;
    }
    m_scale = clamped;
    layoutContent();
    refreshFooter();
    Q_EMIT scaleChanged();
}

void EditorTimelineView::setFootageDraft(std::optional<TimeRange> draft)
{
    m_footageDraft = draft;
    m_footage->update();
    refreshFooter();
    Q_EMIT draftsChanged();
}

void EditorTimelineView::setZoomDraft(std::optional<TimeRange> draft)
{
    m_zoomDraft = draft;
    refreshFooter();
    Q_EMIT draftsChanged();
}

void EditorTimelineView::setSubtitleDraft(std::optional<TimeRange> draft)
{
    m_subtitleDraft = draft;
    refreshFooter();
    Q_EMIT draftsChanged();
}

double EditorTimelineView::contentWidth() const
{
    return std::max(double(m_lanesArea->width() - kLanesInset), 1.0) * m_scale;
}

double EditorTimelineView::offset(double time, double width) const
{
    const double d = durationOf(m_model);
    if (d <= 0 || !std::isfinite(time)) {
        return 0;
    }
    return std::clamp(time / d, 0.0, 1.0) * width;
}

double EditorTimelineView::time(double x, double width) const
{
    const double d = durationOf(m_model);
    if (d <= 0 || width <= 0 || !std::isfinite(x)) {
        return 0;
    }
    return std::clamp(x / width, 0.0, 1.0) * d;
}

std::optional<TimeRange> EditorTimelineView::draftOrSelection() const
{
    for (const auto *draft : {&m_subtitleDraft, &m_zoomDraft, &m_footageDraft}) {
        if (*draft) {
            return *draft;
        }
    }
    const EditorSelection &selection = m_model.editorSelection();
    if (const auto *footage = std::get_if<FootageSelection>(&selection)) {
        return footage->range;
    }
    const auto &timeline = m_model.timeline();
    const std::optional<StudioModel::SelectedSegment> item = m_model.segment(selection);
    if (!timeline || !item) {
        return std::nullopt;
    }
    return std::visit([&](const auto &segment) { return timeline->outputRange(segment); }, *item);
}

QString EditorTimelineView::scaleText(double scale)
{
    return fillPlaceholders(interfaceText(QT_TRANSLATE_NOOP("Kestio", "%lld×")),
                            {QString::number(std::llround(scale))});
}

QString EditorTimelineView::footerText() const
{
    const std::optional<TimeRange> range = draftOrSelection();
    if (!range) {
        return m_footerHint;
    }
    return fillPlaceholders(m_rangeFormat,
                            {workbenchTime(range->lower), workbenchTime(range->upper)});
}

void EditorTimelineView::cancelDrafts()
{
    if (!m_footageDraft && !m_zoomDraft && !m_subtitleDraft && !m_zoomLane->draft()
        && !m_subtitleLane->draft()) {
        return;
    }
    m_cancelled = true;
    m_footageDraft.reset();
    m_zoomDraft.reset();
    m_subtitleDraft.reset();
    m_zoomLane->clearDraft();
    m_subtitleLane->clearDraft();
    m_footage->update();
    refreshFooter();
    Q_EMIT draftsChanged();
}

std::vector<EditorTimelineView::RulerTick> EditorTimelineView::rulerTicks(double duration,
                                                                          double width)
{
    std::vector<RulerTick> ticks;
    if (!(duration > 0) || !(width > 0) || !std::isfinite(duration) || !std::isfinite(width)) {
        return ticks;
    }
    const double r = std::max(duration * kRulerSpacing / width, 0.001);
    const double m = std::pow(10.0, std::floor(std::log10(r)));
    // The tenfold step absorbs log10's rounding.
    double major = 10 * m;
    for (double candidate : {m, 2 * m, 5 * m}) {
        if (candidate >= r) {
            major = candidate;
            break;
        }
    }
    const double minor = major / 5;
    const auto last = static_cast<long long>(std::floor(duration / minor));
    const bool hundredths = major < 1;
    ticks.reserve(static_cast<std::size_t>(last + 1));
    for (long long i = 0; i <= last; ++i) {
        RulerTick item;
        item.time = static_cast<double>(i) * minor;
        item.x = std::clamp(item.time / duration, 0.0, 1.0) * width;
        item.major = i % 5 == 0;
        if (item.major && item.x + kRulerLabelRoom < width) {
            item.label = workbenchTime(item.time);
            if (!hundredths) {
                item.label.chop(3);
            }
        }
        ticks.push_back(std::move(item));
    }
    return ticks;
}

int EditorTimelineView::lineX(double position, double contentWidth)
{
    const double p = std::isfinite(position) ? position : 0;
    return int(std::floor(std::min(std::max(p, 0.0), std::max(contentWidth - 1, 0.0))));
}

int EditorTimelineView::headX(double position, double contentWidth)
{
    const double p = std::isfinite(position) ? position : 0;
    return int(std::floor(std::min(std::max(p - 4, 0.0), std::max(contentWidth - 8, 0.0))));
}

QWidget *EditorTimelineView::playheadMarker() const
{
    return m_playhead;
}

QRegion EditorTimelineView::paintedRegion() const
{
    return m_painted;
}

void EditorTimelineView::resetPaintedRegion()
{
    m_painted = QRegion();
}

void EditorTimelineView::notePainted(QWidget *row, const QRegion &region)
{
    m_painted += region.translated(row->pos());
}

void EditorTimelineView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cancelDrafts();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void EditorTimelineView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

void EditorTimelineView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    } else if (event->type() == QEvent::PaletteChange && m_footerRange) {
        refreshColours();
        update();
    }
    QWidget::changeEvent(event);
}

bool EditorTimelineView::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_content) {
        // Still being built.
        return QWidget::eventFilter(watched, event);
    }
    if (watched == m_footerHolder && event->type() == QEvent::Resize) {
        m_footerRange->setGeometry(m_footerHolder->rect());
    } else if (watched == m_lanesArea && event->type() == QEvent::Resize) {
        const int w = m_lanesArea->width();
        const int h = m_lanesArea->height();
        m_scroll->setGeometry(kLabelColumn, 0, std::max(w - kLanesInset, 0), h);
        layoutContent();
    } else if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        // A vertical wheel moves along the timeline; the scale changes only by its slider.
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint pixels = wheel->pixelDelta();
        const QPoint angle = wheel->angleDelta();
        int step = 0;
        if (!pixels.isNull()) {
            step = pixels.x() != 0 ? pixels.x() : pixels.y();
        } else {
            step = (angle.x() != 0 ? angle.x() : angle.y()) / 8 * 20 / 15;
        }
        QScrollBar *bar = m_scroll->horizontalScrollBar();
        bar->setValue(bar->value() - step);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void EditorTimelineView::layoutContent()
{
    const int cw = std::max(1, int(std::lround(contentWidth())));
    m_content->setFixedSize(cw, kContentHeight);
    m_ruler->setGeometry(0, 0, cw, kRulerHeight);
    int y = kRulerHeight + kRowSpacing;
    for (QWidget *row : {static_cast<QWidget *>(m_footage), m_zoomSlot, m_subtitleSlot}) {
        row->setGeometry(0, y, cw, kLaneHeight);
        y += kLaneHeight + kRowSpacing;
    }
    m_footage->rebuild();
    for (SegmentLane *lane : {m_zoomLane, m_subtitleLane}) {
        if (lane->size() == QSize(cw, kLaneHeight)) {
            lane->refresh();
        } else {
            lane->setGeometry(0, 0, cw, kLaneHeight);
        }
    }
    m_ruler->update();
    placePlayhead();
    refreshFooter();
}

void EditorTimelineView::placePlayhead()
{
    const double cw = m_content->width();
    const double p = offset(m_model.playhead(), cw);
    m_playhead->place(lineX(p, cw), headX(p, cw));
    m_ruler->playheadMoved();
}

void EditorTimelineView::refreshButtons()
{
    m_split->setEnabled(m_model.canSplitFootage());
    m_delete->setEnabled(!std::holds_alternative<NoSelection>(m_model.editorSelection()));
    m_undo->setEnabled(m_model.canUndo());
    m_redo->setEnabled(m_model.canRedo());
    setEnabled(!m_model.exporting());
}

void EditorTimelineView::refreshFooter()
{
    if (!m_footerRange) {
        return;
    }
    m_footerRange->setText(footerText());
    m_footerScale->setText(
        fillPlaceholders(m_scaleFormat, {QString::number(std::llround(m_scale))}));
}

void EditorTimelineView::refreshColours()
{
    QPalette palette = m_footerRange->palette();
    palette.setColor(QPalette::WindowText, StudioStyle::secondaryLabel());
    m_footerRange->setPalette(palette);
    m_footerScale->setPalette(palette);
    for (QLabel *label : m_laneLabels) {
        label->setPalette(palette);
    }
    QPalette line = m_divider->palette();
    line.setColor(QPalette::Window, StudioStyle::hairline());
    m_divider->setPalette(line);
}

void EditorTimelineView::retranslate()
{
    const auto help = [this](const char *key, EditorAction action) {
        return fillPlaceholder(interfaceText(key), m_shortcuts[action].displayName());
    };
    // The footer's texts are looked up here, not on each move of a drag.
    m_footerHint = interfaceText(QT_TRANSLATE_NOOP("Kestio", "点选素材片段可调速，拖动可选择画面"));
    m_rangeFormat = interfaceText(QT_TRANSLATE_NOOP("Kestio", "%@ – %@"));
    m_scaleFormat = interfaceText(QT_TRANSLATE_NOOP("Kestio", "%lld×"));
    const QString split = interfaceText(QT_TRANSLATE_NOOP("Kestio", "在播放头拆分"));
    m_split->setToolTip(split);
    m_split->setAccessibleName(split);
    m_delete->setToolTip(
        help(QT_TRANSLATE_NOOP("Kestio", "删除所选（%@）"), EditorAction::DeleteSelection));
    m_delete->setAccessibleName(interfaceText(QT_TRANSLATE_NOOP("Kestio", "删除所选")));
    m_undo->setToolTip(help(QT_TRANSLATE_NOOP("Kestio", "撤销（%@）"), EditorAction::Undo));
    m_undo->setAccessibleName(interfaceText(QT_TRANSLATE_NOOP("Kestio", "撤销")));
    m_redo->setToolTip(help(QT_TRANSLATE_NOOP("Kestio", "重做（%@）"), EditorAction::Redo));
    m_redo->setAccessibleName(interfaceText(QT_TRANSLATE_NOOP("Kestio", "重做")));
    m_slider->setAccessibleName(interfaceText(QT_TRANSLATE_NOOP("Kestio", "时间线显示比例")));
    const char *const lanes[] = {QT_TRANSLATE_NOOP("Kestio", "素材"),
                                 QT_TRANSLATE_NOOP("Kestio", "缩放"),
                                 QT_TRANSLATE_NOOP("Kestio", "字幕")};
    for (std::size_t i = 0; i < m_laneLabels.size(); ++i) {
        m_laneLabels[i]->setText(interfaceText(lanes[i]));
    }
    m_ruler->retranslate();
    m_footage->retranslate();
    m_zoomLane->retranslate();
    m_subtitleLane->retranslate();
    refreshFooter();
}

void EditorTimelineView::focusMoved(QWidget *now)
{
    const bool inside = now && (now == this || isAncestorOf(now));
    if (inside != m_focused) {
        m_focused = inside;
        Q_EMIT focusedChanged();
    }
}

} // namespace kestio
