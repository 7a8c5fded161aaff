#include "Editor/Workbench/WorkbenchPieces.h"

#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioPresentation/WorkbenchTime.h>
#include <KestioViews/EditorTransport.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioLanguage.h>
#include <KestioViews/StudioStyle.h>

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kestio {

namespace {

constexpr double kFrame = 1.0 / 30;

void setTitle(QToolButton *button, const char *title)
{
    const QString looked = interfaceText(title);
    button->setText(looked);
    button->setToolTip(looked);
    button->setAccessibleName(looked);
}

int steps(double seconds)
{
    return int(std::lround(std::clamp(seconds, 0.0, 1e6) * ScrubberSlider::kStepsPerSecond));
}

} // namespace

ScrubberSlider::ScrubberSlider(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
{
    setFocusPolicy(Qt::NoFocus);
    setRange(0, steps(kFrame));
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (action != SliderNoAction) {
            Q_EMIT moved(time());
        }
    });
}

void ScrubberSlider::setDuration(double seconds)
{
    const QSignalBlocker blocker(this);
    setRange(0, steps(std::max(std::isfinite(seconds) ? seconds : 0.0, kFrame)));
}

void ScrubberSlider::showTime(double seconds)
{
    if (isSliderDown()) {
        return;
    }
    const QSignalBlocker blocker(this);
    setValue(steps(seconds));
}

void ScrubberSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || maximum() == minimum()) {
        QSlider::mousePressEvent(event);
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    if (handle.contains(event->position().toPoint())) {
        QSlider::mousePressEvent(event);
        return;
    }
    // Jump to the click, then press the handle there so the drag goes on from it.
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const int span = groove.width() - handle.width();
    const int at = int(std::lround(event->position().x())) - groove.x() - handle.width() / 2;
    const int value =
        QStyle::sliderValueFromPosition(minimum(), maximum(), at, std::max(span, 1), false);
    {
        const QSignalBlocker blocker(this);
        setSliderPosition(value);
    }
    initStyleOption(&option);
    const QRect moved =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    QMouseEvent press(event->type(),
                      QPointF(moved.center()),
                      event->globalPosition(),
                      event->button(),
                      event->buttons(),
                      event->modifiers());
    QSlider::mousePressEvent(&press);
    triggerAction(SliderMove);
    event->accept();
}

void ScrubberSlider::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

QToolButton *EditorTransport::transportButton(const char *title,
                                              const QString &image,
                                              const char *identifier,
                                              std::function<void()> action,
                                              QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(identifier));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setFixedSize(21, 23);
    button->setIcon(StudioIcon::named(image));
    button->setIconSize(QSize(13, 13));
    setTitle(button, title);
    button->setProperty("kestioTitle", QByteArray(title));
    connect(button, &QToolButton::clicked, button, [action = std::move(action)] { action(); });
    return button;
}

EditorTransport::EditorTransport(StudioModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("editor.transport"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(transportButton(
        QT_TRANSLATE_NOOP("Kestio", "到片首"),
        QStringLiteral("backward.end.fill"),
        "editor.transport.start",
        [this] { m_model.seek(0); },
        this));
    row->addWidget(transportButton(
        QT_TRANSLATE_NOOP("Kestio", "上一帧"),
        QStringLiteral("backward.frame.fill"),
        "editor.transport.previous",
        [this] { m_model.stepFrame(-1); },
        this));
    m_play = transportButton(
        QT_TRANSLATE_NOOP("Kestio", "播放"),
        QStringLiteral("play.fill"),
        "editor.transport.play",
        [this] { m_model.togglePlayback(); },
        this);
    row->addWidget(m_play);
    row->addWidget(transportButton(
        QT_TRANSLATE_NOOP("Kestio", "下一帧"),
        QStringLiteral("forward.frame.fill"),
        "editor.transport.next",
        [this] { m_model.stepFrame(1); },
        this));
    row->addWidget(transportButton(
        QT_TRANSLATE_NOOP("Kestio", "到片尾"),
        QStringLiteral("forward.end.fill"),
        "editor.transport.end",
        [this] {
            const std::optional<EditTimeline> &timeline = m_model.timeline();
            m_model.seek(timeline ? timeline->duration() : 0);
        },
        this));
    row->addSpacing(3 - row->spacing());
    auto *divider = makeDivider(Qt::Vertical, this);
    divider->setFixedHeight(14);
    row->addWidget(divider, 0, Qt::AlignVCenter);
    row->addSpacing(3 - row->spacing());

    m_time = new QLabel(this);
    m_time->setObjectName(QStringLiteral("editor.transport.time"));
    // Noto Sans CJK's digits are all of one width, so the text does not jitter.
    m_time->setFont(StudioStyle::font(StudioStyle::TextStyle::Callout));
    m_time->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_time);

    row->addSpacing(6);
    m_scrubber = new ScrubberSlider(this);
    m_scrubber->setObjectName(QStringLiteral("editor.transport.scrubber"));
    StudioStyle::setControlSize(m_scrubber, StudioStyle::ControlSize::Small);
    row->addWidget(m_scrubber, 1);
    connect(m_scrubber, &ScrubberSlider::moved, this, [this](double seconds) {
        m_model.seek(seconds);
    });
    connect(m_scrubber, &QSlider::sliderPressed, this, [this] { m_model.beginScrub(); });
    connect(m_scrubber, &QSlider::sliderReleased, this, [this] { m_model.endScrub(); });

    connect(&m_model, &StudioModel::isPlayingChanged, this, &EditorTransport::refreshPlayback);
    connect(&m_model, &StudioModel::playheadChanged, this, &EditorTransport::refreshTime);
    connect(&m_model, &StudioModel::timelineChanged, this, [this] {
        refreshRange();
        refreshTime();
    });
    m_scrubber->setAccessibleName(interfaceText(QT_TRANSLATE_NOOP("Kestio", "播放位置")));
    refreshPlayback();
    refreshRange();
    refreshTime();
}

void EditorTransport::refreshPlayback()
{
    const bool playing = m_model.isPlaying();
    const char *title =
        playing ? QT_TRANSLATE_NOOP("Kestio", "暂停") : QT_TRANSLATE_NOOP("Kestio", "播放");
    setTitle(m_play, title);
    m_play->setProperty("kestioTitle", QByteArray(title));
    m_play->setIcon(
        StudioIcon::named(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill")));
}

void EditorTransport::refreshRange()
{
    const std::optional<EditTimeline> &timeline = m_model.timeline();
    m_scrubber->setDuration(timeline ? timeline->duration() : 0);
    m_scrubber->showTime(m_model.playhead());
}

void EditorTransport::refreshTime()
{
    const std::optional<EditTimeline> &timeline = m_model.timeline();
    m_time->setText(workbenchTime(m_model.playhead(), 2) + QStringLiteral(" / ")
                    + workbenchTime(timeline ? timeline->duration() : 0, 2));
    m_scrubber->showTime(m_model.playhead());
}

void EditorTransport::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        for (QToolButton *button : findChildren<QToolButton *>()) {
            setTitle(button, button->property("kestioTitle").toByteArray().constData());
        }
        m_scrubber->setAccessibleName(interfaceText(QT_TRANSLATE_NOOP("Kestio", "播放位置")));
    }
    QWidget::changeEvent(event);
}

} // namespace kestio
