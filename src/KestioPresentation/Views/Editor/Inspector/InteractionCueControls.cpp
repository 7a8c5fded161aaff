#include "Editor/Inspector/AppearancePieces.h"

#include <KestioPresentation/StudioModel.h>
#include <KestioViews/AppearanceBinding.h>
#include <KestioViews/InteractionCueControls.h>

#include <QBoxLayout>

namespace kestio {

namespace {

const char *cursorTitle(MovieCursorStyle style)
{
    switch (style) {
    case MovieCursorStyle::Outlined:
        return QT_TRANSLATE_NOOP("Kestio", "深色描边");
    case MovieCursorStyle::Light:
        return QT_TRANSLATE_NOOP("Kestio", "浅色描边");
    case MovieCursorStyle::Hidden:
        return QT_TRANSLATE_NOOP("Kestio", "隐藏");
    }
    return "";
}

} // namespace

InteractionCueControls::InteractionCueControls(StudioModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    std::vector<TextKey> styles;
    for (MovieCursorStyle style : kAllMovieCursorStyles) {
        styles.push_back({cursorTitle(style)});
    }
    auto *cursorRow = new QHBoxLayout;
    cursorRow->setSpacing(8);
    auto *cursorLabel = new KeyedLabel(QT_TRANSLATE_NOOP("Kestio", "演示光标"), this);
    m_cursor = new KeyedPicker(std::move(styles),
                               QStringLiteral("editor.global.cursor"),
                               QT_TRANSLATE_NOOP("Kestio", "演示光标"),
                               this);
    cursorLabel->setBuddy(m_cursor);
    cursorRow->addWidget(cursorLabel);
    cursorRow->addWidget(m_cursor, 1);
    column->addLayout(cursorRow);

    m_ripples = new KeyedCheckBox(QT_TRANSLATE_NOOP("Kestio", "点击涟漪"), this);
    column->addWidget(m_ripples);
    m_keys = new KeyedCheckBox(QT_TRANSLATE_NOOP("Kestio", "显示按键提示"), this);
    column->addWidget(m_keys);

    connect(m_cursor, &KeyedPicker::chosen, this, [this](int index) {
        appearanceBinding(m_model,
                          &MovieAppearance::cursor)(kAllMovieCursorStyles.at(std::size_t(index)));
    });
    connect(m_ripples, &QCheckBox::toggled, this, [this](bool on) {
        appearanceBinding(m_model, &MovieAppearance::showClickRipples)(on);
    });
    connect(m_keys, &QCheckBox::toggled, this, [this](bool on) {
        appearanceBinding(m_model, &MovieAppearance::showKeys)(on);
    });
    connect(&m_model, &StudioModel::timelineChanged, this, &InteractionCueControls::refresh);
    connect(&m_model, &StudioModel::takeChanged, this, &InteractionCueControls::refresh);
    refresh();
}

QComboBox *InteractionCueControls::cursorPicker() const
{
    return m_cursor;
}

QCheckBox *InteractionCueControls::clickRipples() const
{
    return m_ripples;
}

QCheckBox *InteractionCueControls::keyCaptions() const
{
    return m_keys;
}

void InteractionCueControls::refresh()
{
    const MovieCursorStyle cursor = appearanceBinding(m_model, &MovieAppearance::cursor).value();
    for (std::size_t i = 0; i < kAllMovieCursorStyles.size(); ++i) {
        if (kAllMovieCursorStyles[i] == cursor) {
            m_cursor->setCurrent(int(i));
        }
    }
    m_ripples->setValue(appearanceBinding(m_model, &MovieAppearance::showClickRipples).value());
    m_keys->setValue(appearanceBinding(m_model, &MovieAppearance::showKeys).value());
    const std::optional<DemoTake> &take = m_model.take();
    m_keys->setVisible(take && !take->cues.empty());
}

} // namespace kestio
