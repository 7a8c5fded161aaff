#include "Editor/Inspector/AppearancePieces.h"

#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioViews/AudioControls.h>
#include <KestioViews/InspectorNumber.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioStyle.h>

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QPushButton>
#include <QToolButton>

namespace kestio {

namespace {

enum Row {
    ImportRow,
    MusicRow,
    ButtonRow,
    LevelRow,
    SoundEffectRows,
};

QString lookUp(const char *key)
{
    return AppLanguage::current().text(key);
}

// An icon-only button centred in a 24 × 24 frame that takes clicks over all of it, in the
// secondary colour; it takes no focus.
QToolButton *iconButton(const QString &identifier, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(identifier);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setFixedSize(24, 24);
    button->setIconSize(QSize(15, 15));
    return button;
}

void setIconTitle(QToolButton *button, const char *key, const QString &image)
{
    const QString title = lookUp(key);
    button->setText(title);
    button->setToolTip(title);
    button->setAccessibleName(title);
    button->setIcon(StudioIcon::named(image, &StudioStyle::secondaryLabel));
}

QPushButton *gridButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

} // namespace

AudioControls::AudioControls(StudioModel &model,
                             std::function<void()> showMusicLibrary,
                             QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_showMusicLibrary(std::move(showMusicLibrary))
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    m_importRow = progressRow(QT_TRANSLATE_NOOP("Kestio", "正在读取背景音乐"), this);
    grid->addWidget(m_importRow, ImportRow, 0, 1, 2);

    // The name takes the width the columns give and never widens them.
    m_musicRow = new QWidget(this);
    m_musicRow->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *music = new QHBoxLayout(m_musicRow);
    music->setContentsMargins(0, 0, 0, 0);
    music->setSpacing(6);
    m_musicName = new ElidedText(Qt::ElideMiddle, true, m_musicRow);
    m_musicName->setObjectName(QStringLiteral("editor.global.music.name"));
    m_musicName->setFont(StudioStyle::font(StudioStyle::TextStyle::Callout));
    music->addWidget(m_musicName, 1);
    m_remove = iconButton(QStringLiteral("editor.global.music.remove"), m_musicRow);
    music->addWidget(m_remove);
    grid->addWidget(m_musicRow, MusicRow, 0, 1, 2);
    connect(m_remove, &QToolButton::clicked, this, &AudioControls::removeMusic);

    m_addOrReplace = gridButton(this);
    grid->addWidget(m_addOrReplace, ButtonRow, 0);
    connect(m_addOrReplace, &QPushButton::clicked, this, [this] {
        m_model.chooseBackgroundMusic();
    });
    m_library = gridButton(this);
    m_library->setObjectName(QStringLiteral("editor.global.music.library"));
    grid->addWidget(m_library, ButtonRow, 1);
    connect(m_library, &QPushButton::clicked, this, [this] {
        if (m_showMusicLibrary) {
            m_showMusicLibrary();
        }
    });

    m_levelRow = new QWidget(this);
    m_levelRow->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *level = new QHBoxLayout(m_levelRow);
    level->setContentsMargins(0, 0, 0, 0);
    level->setSpacing(6);
    const std::optional<EditTimeline> &timeline = m_model.timeline();
    m_level = new InspectorNumber(
        QT_TRANSLATE_NOOP("Kestio", "原声"),
        timeline ? timeline->originalAudio() : 1,
        InspectorNumber::Range{0, 1},
        QString(),
        QStringLiteral("editor.global.originalAudio"),
        0.25,
        std::nullopt,
        [this](double value) { m_model.updateOriginalAudio(value); },
        m_levelRow);
    m_level->commitOn(m_model);
    level->addWidget(m_level, 1);
    m_mute = iconButton(QStringLiteral("editor.global.originalAudio.remove"), m_levelRow);
    level->addWidget(m_mute, 0, Qt::AlignVCenter);
    grid->addWidget(m_levelRow, LevelRow, 0, 1, 2);
    connect(m_mute, &QToolButton::clicked, this, [this] { m_model.toggleOriginalAudio(); });

    m_soundEffects = new SoundEffectControls(m_model, *grid, SoundEffectRows, this);

    connect(&m_model, &StudioModel::timelineChanged, this, &AudioControls::refresh);
    connect(&m_model, &StudioModel::importingMusicChanged, this, &AudioControls::refresh);
    connect(&m_model, &StudioModel::hasSourceAudioChanged, this, &AudioControls::refresh);
    retranslate();
    refresh();
}

std::optional<QString> AudioControls::musicName() const
{
    const std::optional<EditTimeline> &timeline = m_model.timeline();
    if (!timeline || !timeline->backgroundMusicURL()) {
        return std::nullopt;
    }
    std::filesystem::path url = *timeline->backgroundMusicURL();
    if (!url.has_filename()) {
        url = url.parent_path();
    }
    return QString::fromStdString(url.filename().string());
}

QLabel *AudioControls::musicNameLabel() const
{
    return m_musicName;
}

void AudioControls::removeMusic()
{
    if (m_model.exporting() || m_model.importingMusic()) {
        return;
    }
    m_model.setBackgroundMusic(std::nullopt);
}

void AudioControls::refresh()
{
    const bool importing = m_model.importingMusic();
    m_importRow->setVisible(importing);
    const std::optional<QString> name = musicName();
    m_musicRow->setVisible(name.has_value());
    m_musicName->setFullText(name.value_or(QString()));
    m_remove->setEnabled(!importing);

    m_addOrReplace->setObjectName(name ? QStringLiteral("editor.global.music.replace")
                                       : QStringLiteral("editor.global.music.add"));
    m_addOrReplace->setText(lookUp(name ? QT_TRANSLATE_NOOP("Kestio", "更换音乐…")
                                        : QT_TRANSLATE_NOOP("Kestio", "添加音乐…")));
    m_addOrReplace->setAccessibleName(lookUp(name ? QT_TRANSLATE_NOOP("Kestio", "更换背景音乐")
                                                  : QT_TRANSLATE_NOOP("Kestio", "添加背景音乐")));
    m_addOrReplace->setEnabled(!importing);

    const std::optional<EditTimeline> &timeline = m_model.timeline();
    const double level = timeline ? timeline->originalAudio() : 1;
    m_levelRow->setVisible(m_model.hasSourceAudio());
    m_level->setValue(level);
    if (level == 0) {
        setIconTitle(m_mute,
                     QT_TRANSLATE_NOOP("Kestio", "恢复原声"),
                     QStringLiteral("speaker.wave.2.fill"));
    } else {
        setIconTitle(m_mute,
                     QT_TRANSLATE_NOOP("Kestio", "删除原声"),
                     QStringLiteral("speaker.slash.fill"));
    }
}

void AudioControls::retranslate()
{
    setIconTitle(m_remove,
                 QT_TRANSLATE_NOOP("Kestio", "移除背景音乐"),
                 QStringLiteral("xmark.circle.fill"));
    m_library->setText(lookUp(QT_TRANSLATE_NOOP("Kestio", "音乐库")));
    m_library->setAccessibleName(lookUp(QT_TRANSLATE_NOOP("Kestio", "背景音乐库")));
}

void AudioControls::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        refresh();
    }
    QWidget::changeEvent(event);
}

} // namespace kestio
