#include "Editor/Inspector/AppearancePieces.h"

#include <KestioPresentation/StudioModel.h>
#include <KestioViews/AppearanceBinding.h>
#include <KestioViews/SoundEffectControls.h>

#include <QGridLayout>

#include <algorithm>

namespace kestio {

namespace {

// The off choice shares its Chinese word with closing a window, not its English one.
constexpr TextKey kSoundOff = QT_TRANSLATE_NOOP3("Kestio", "关闭", "sound off");

TextKey clickTitle(ClickSound sound)
{
    switch (sound) {
    case ClickSound::Off:
        return kSoundOff;
    case ClickSound::Crisp:
        return {QT_TRANSLATE_NOOP("Kestio", "清脆")};
    case ClickSound::Deep:
        return {QT_TRANSLATE_NOOP("Kestio", "沉稳")};
    }
    return {};
}

TextKey typingTitle(TypingSound sound)
{
    switch (sound) {
    case TypingSound::Off:
        return kSoundOff;
    case TypingSound::Mechanical:
        return {QT_TRANSLATE_NOOP("Kestio", "机械")};
    case TypingSound::Soft:
        return {QT_TRANSLATE_NOOP("Kestio", "轻柔")};
    }
    return {};
}

template<typename Sound, std::size_t N>
std::vector<TextKey> titles(const std::array<Sound, N> &sounds, TextKey (*title)(Sound))
{
    std::vector<TextKey> keys;
    for (Sound sound : sounds) {
        keys.push_back(title(sound));
    }
    return keys;
}

template<typename Sound, std::size_t N>
int indexOf(const std::array<Sound, N> &sounds, Sound sound)
{
    return int(std::find(sounds.begin(), sounds.end(), sound) - sounds.begin());
}

bool hasSample(const std::optional<DemoTake> &take, std::initializer_list<InteractionKind> kinds)
{
    return take
           && std::any_of(take->interactions.begin(),
                          take->interactions.end(),
                          [kinds](const InteractionSample &sample) {
                              return std::find(kinds.begin(), kinds.end(), sample.kind())
                                     != kinds.end();
                          });
}

} // namespace

SoundEffectControls::SoundEffectControls(StudioModel &model,
                                         QGridLayout &grid,
                                         int firstRow,
                                         QWidget *parent)
    : QObject(parent)
    , m_model(model)
{
    const char *clickKey = QT_TRANSLATE_NOOP("Kestio", "点击音效");
    m_clickTitle = new KeyedLabel(clickKey, parent);
    m_click = new KeyedPicker(titles(kAllClickSounds, &clickTitle),
                              QStringLiteral("editor.global.clickSound"),
                              clickKey,
                              parent);
    grid.addWidget(m_clickTitle, firstRow, 0);
    grid.addWidget(m_click, firstRow, 1);

    const char *typingKey = QT_TRANSLATE_NOOP("Kestio", "按键音效");
    m_typingTitle = new KeyedLabel(typingKey, parent);
    m_typing = new KeyedPicker(titles(kAllTypingSounds, &typingTitle),
                               QStringLiteral("editor.global.typingSound"),
                               typingKey,
                               parent);
    grid.addWidget(m_typingTitle, firstRow + 1, 0);
    grid.addWidget(m_typing, firstRow + 1, 1);

    connect(m_click, &KeyedPicker::chosen, this, [this](int index) {
        appearanceBinding(m_model,
                          &MovieAppearance::clickSound)(kAllClickSounds.at(std::size_t(index)));
    });
    connect(m_typing, &KeyedPicker::chosen, this, [this](int index) {
        appearanceBinding(m_model,
                          &MovieAppearance::typingSound)(kAllTypingSounds.at(std::size_t(index)));
    });
    connect(&m_model, &StudioModel::timelineChanged, this, &SoundEffectControls::refresh);
    connect(&m_model, &StudioModel::takeChanged, this, &SoundEffectControls::refresh);
    refresh();
}

bool SoundEffectControls::takeHasClick() const
{
    return hasSample(m_model.take(), {InteractionKind::Click});
}

bool SoundEffectControls::takeHasTyping() const
{
    return hasSample(m_model.take(), {InteractionKind::Typing, InteractionKind::Selection});
}

QComboBox *SoundEffectControls::clickSoundPicker() const
{
    return m_click;
}

QComboBox *SoundEffectControls::typingSoundPicker() const
{
    return m_typing;
}

void SoundEffectControls::refresh()
{
    const bool clicks = takeHasClick();
    m_clickTitle->setVisible(clicks);
    m_click->setVisible(clicks);
    m_click->setCurrent(
        indexOf(kAllClickSounds, appearanceBinding(m_model, &MovieAppearance::clickSound).value()));
    const bool typing = takeHasTyping();
    m_typingTitle->setVisible(typing);
    m_typing->setVisible(typing);
    m_typing->setCurrent(
        indexOf(kAllTypingSounds,
                appearanceBinding(m_model, &MovieAppearance::typingSound).value()));
}

} // namespace kestio
