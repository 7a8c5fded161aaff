#include "Editor/Inspector/AppearancePieces.h"

#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioViews/BackgroundControls.h>
#include <KestioViews/StudioStyle.h>

#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>

namespace kestio {

namespace {

constexpr int kSwatchHeight = 26;
constexpr int kSwatchColumns = 6;

QString lookUp(const char *key)
{
    return AppLanguage::current().text(key);
}

enum class Fill {
    Title,
    Control,
};

// A title key on the leading side and its control; `fill` says which of the two takes the
// width left over.
QWidget *
titledRow(KeyedLabel *&title, const char *key, QWidget *control, Fill fill, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    title = new KeyedLabel(key, row);
    if (fill == Fill::Title) {
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    layout->addWidget(title, fill == Fill::Title ? 1 : 0);
    control->setParent(row);
    layout->addWidget(control, fill == Fill::Control ? 1 : 0);
    return row;
}

} // namespace

PresetSwatch::PresetSwatch(const BackgroundPreset &preset, QWidget *parent)
    : QAbstractButton(parent)
    , m_preset(preset)
{
    setObjectName(QStringLiteral("editor.global.preset.")
                  + QString::fromLatin1(preset.id.data(), qsizetype(preset.id.size())));
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    retranslate();
}

void PresetSwatch::setSelected(bool selected)
{
    if (selected != isChecked()) {
        setChecked(selected);
        update();
    }
}

QSize PresetSwatch::sizeHint() const
{
    return {10, kSwatchHeight};
}

QSize PresetSwatch::minimumSizeHint() const
{
    return {10, kSwatchHeight};
}

void PresetSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(0.45);
    }
    const QRectF area(rect());
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    QLinearGradient fill(rightToLeft ? area.bottomRight() : area.bottomLeft(),
                         rightToLeft ? area.topLeft() : area.topRight());
    fill.setColorAt(0, BackgroundControls::color(m_preset.start));
    fill.setColorAt(1, BackgroundControls::color(m_preset.end));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(area, 6, 6);

    // The border lies inside the shape.
    const bool selected = isChecked();
    const qreal width = selected ? 2 : 1;
    QColor border = selected ? QColor(Qt::white) : StudioStyle::primary(0.28);
    if (selected) {
        border.setAlphaF(0.92f);
    }
    painter.setPen(QPen(border, width));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = width / 2;
    painter.drawRoundedRect(area.adjusted(inset, inset, -inset, -inset), 6 - inset, 6 - inset);

    if (selected) {
        // A bold checkmark of the caption size, drawn as a path so it stays sharp.
        QColor mark(Qt::black);
        mark.setAlphaF(0.82f);
        const QPointF centre = area.center();
        QPainterPath check;
        check.moveTo(centre + QPointF(-4.2, 0.2));
        check.lineTo(centre + QPointF(-1.3, 3.1));
        check.lineTo(centre + QPointF(4.2, -3.3));
        painter.setPen(QPen(mark, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(check);
    }
}

void PresetSwatch::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QAbstractButton::changeEvent(event);
}

void PresetSwatch::retranslate()
{
    const QString name = lookUp(m_preset.name);
    setToolTip(name);
    setAccessibleName(name);
}

const char *BackgroundControls::rawValue(BackgroundMode mode)
{
    switch (mode) {
    case BackgroundMode::Original:
        return QT_TRANSLATE_NOOP("Kestio", "原画");
    case BackgroundMode::Solid:
        return QT_TRANSLATE_NOOP("Kestio", "纯色");
    case BackgroundMode::Gradient:
        return QT_TRANSLATE_NOOP("Kestio", "渐变");
    case BackgroundMode::Image:
        return QT_TRANSLATE_NOOP("Kestio", "图片");
    }
    return "";
}

BackgroundControls::BackgroundMode BackgroundControls::mode(const MovieBackground &background)
{
    struct Visitor
    {
        BackgroundMode operator()(const MovieBackground::Original &) const
        {
            return BackgroundMode::Original;
        }
        BackgroundMode operator()(const MovieBackground::Solid &) const
        {
            return BackgroundMode::Solid;
        }
        BackgroundMode operator()(const MovieBackground::Gradient &) const
        {
            return BackgroundMode::Gradient;
        }
        BackgroundMode operator()(const MovieBackground::Image &) const
        {
            return BackgroundMode::Image;
        }
    };
    return std::visit(Visitor{}, background.value);
}

std::optional<MovieColor> BackgroundControls::movieColor(const QColor &picked)
{
    if (!picked.isValid()) {
        return std::nullopt;
    }
    float red = 0;
    float green = 0;
    float blue = 0;
    picked.toRgb().getRgbF(&red, &green, &blue);
    return MovieColor(red, green, blue);
}

QColor BackgroundControls::color(const MovieColor &color)
{
    return QColor::fromRgbF(float(color.red()), float(color.green()), float(color.blue()));
}

BackgroundControls::BackgroundControls(StudioModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *presets = new QVBoxLayout;
    presets->setSpacing(4);
    m_presetGrid = new QWidget(this);
    auto *grid = new QGridLayout(m_presetGrid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(5);
    for (int c = 0; c < kSwatchColumns; ++c) {
        grid->setColumnStretch(c, 1);
        grid->setColumnMinimumWidth(c, 10);
    }
    const auto all = BackgroundPreset::all();
    for (std::size_t i = 0; i < m_swatches.size(); ++i) {
        auto *swatch = new PresetSwatch(all[i], m_presetGrid);
        m_swatches[i] = swatch;
        grid->addWidget(swatch, int(i) / kSwatchColumns, int(i) % kSwatchColumns);
        connect(swatch, &QAbstractButton::clicked, this, [this, preset = all[i]] {
            apply(preset.gradient());
        });
    }
    presets->addWidget(m_presetGrid);
    m_presetName = new ElidedText(Qt::ElideRight, false, this);
    m_presetName->setFont(StudioStyle::font(StudioStyle::TextStyle::Callout));
    m_presetName->setSecondary(true);
    presets->addWidget(m_presetName);
    column->addLayout(presets);

    std::vector<TextKey> modes;
    for (BackgroundMode mode : kAllModes) {
        modes.push_back({rawValue(mode)});
    }
    m_mode = new KeyedPicker(std::move(modes),
                             QStringLiteral("editor.global.background"),
                             QT_TRANSLATE_NOOP("Kestio", "背景样式"));
    KeyedLabel *modeTitle = nullptr;
    column->addWidget(
        titledRow(modeTitle, QT_TRANSLATE_NOOP("Kestio", "背景样式"), m_mode, Fill::Control, this));
    modeTitle->setBuddy(m_mode);
    connect(m_mode, &KeyedPicker::chosen, this, [this](int index) {
        setBackground(kAllModes.at(std::size_t(index)));
    });

    m_loading = progressRow(QT_TRANSLATE_NOOP("Kestio", "正在读取背景图片"), this);
    column->addWidget(m_loading);

    m_pickers = {
        ColorPicker{QT_TRANSLATE_NOOP("Kestio", "背景颜色"),
                    [](MovieColor picked, const MovieBackground &) {
                        return std::optional(MovieBackground::solid(picked));
                    }},
        ColorPicker{QT_TRANSLATE_NOOP("Kestio", "起始颜色"),
                    [](MovieColor picked, const MovieBackground &shown) {
                        const auto *gradient = std::get_if<MovieBackground::Gradient>(&shown.value);
                        return gradient ? std::optional(
                                   MovieBackground::gradient(picked, gradient->second))
                                        : std::nullopt;
                    }},
        ColorPicker{QT_TRANSLATE_NOOP("Kestio", "结束颜色"),
                    [](MovieColor picked, const MovieBackground &shown) {
                        const auto *gradient = std::get_if<MovieBackground::Gradient>(&shown.value);
                        return gradient ? std::optional(
                                   MovieBackground::gradient(gradient->first, picked))
                                        : std::nullopt;
                    }},
    };
    for (std::size_t i = 0; i < m_pickers.size(); ++i) {
        m_wells[i] = new ColorWell;
        m_pickerRows[i] =
            titledRow(m_pickerTitles[i], m_pickers[i].titleKey, m_wells[i], Fill::Title, this);
        m_wells[i]->setAccessibleName(lookUp(m_pickers[i].titleKey));
        m_wells[i]->setDialogTitle(lookUp(m_pickers[i].titleKey));
        column->addWidget(m_pickerRows[i]);
        connect(m_wells[i], &ColorWell::picked, this, [this, i](const QColor &picked) {
            pick(i, picked);
        });
    }

    m_changeImage = new QPushButton(this);
    m_changeImage->setFocusPolicy(Qt::NoFocus);
    m_changeImage->setText(lookUp(QT_TRANSLATE_NOOP("Kestio", "更换背景图片")));
    m_changeImage->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    column->addWidget(m_changeImage, 0, Qt::AlignLeading);
    connect(m_changeImage, &QPushButton::clicked, this, [this] {
        m_model.chooseBackgroundImage();
    });

    connect(&m_model, &StudioModel::timelineChanged, this, &BackgroundControls::refresh);
    connect(&m_model, &StudioModel::importingBackgroundChanged, this, &BackgroundControls::refresh);
    refresh();
}

std::optional<BackgroundPreset> BackgroundControls::selectedPreset() const
{
    return BackgroundPreset::matching(shownAppearance().background);
}

void BackgroundControls::setBackground(BackgroundMode mode)
{
    switch (mode) {
    case BackgroundMode::Image: {
        // The picture becomes the background only once the controller has loaded it; until
        // then, and after a cancel, the picker goes on showing the stored background.
        const QPointer<BackgroundControls> self(this);
        m_model.chooseBackgroundImage();
        if (self) {
            refresh();
        }
        return;
    }
    case BackgroundMode::Original:
        apply(MovieBackground::original());
        break;
    case BackgroundMode::Solid:
        apply(MovieBackground::solid(defaultSolidBackgroundColor()));
        break;
    case BackgroundMode::Gradient:
        apply(BackgroundPreset::all().front().gradient());
        break;
    }
    // A choice that changed nothing left the picker where the user put it.
    refresh();
}

MovieAppearance BackgroundControls::shownAppearance() const
{
    const std::optional<EditTimeline> &timeline = m_model.timeline();
    return timeline ? timeline->appearance() : MovieAppearance{};
}

void BackgroundControls::apply(const MovieBackground &background)
{
    m_model.updateAppearance(
        [&background](MovieAppearance &appearance) { appearance.background = background; });
}

void BackgroundControls::pick(std::size_t picker, const QColor &picked)
{
    const std::optional<MovieColor> colour = movieColor(picked);
    if (!colour) {
        return;
    }
    const MovieBackground shown = shownAppearance().background;
    std::optional<MovieBackground> made = m_pickers.at(picker).make(*colour, shown);
    // Qt's dialog works in 8 bits a channel: accepting the shown colour unchanged keeps
    // the stored value instead of committing a rounding of it.
    if (made && picked.toRgb().rgb() == m_wells.at(picker)->color().rgb()) {
        made = shown;
    }
    if (made) {
        apply(*made);
    }
}

void BackgroundControls::refresh()
{
    const MovieBackground background = shownAppearance().background;
    const bool importing = m_model.importingBackground();
    const std::optional<BackgroundPreset> selected = BackgroundPreset::matching(background);
    for (PresetSwatch *swatch : m_swatches) {
        swatch->setSelected(selected && *selected == swatch->preset());
    }
    m_presetGrid->setEnabled(!importing);
    m_presetName->setVisible(selected.has_value());
    m_presetName->setFullText(selected ? lookUp(selected->name) : QString());

    const BackgroundMode shownMode = mode(background);
    m_mode->setCurrent(int(shownMode));
    m_mode->setEnabled(!importing);
    m_loading->setVisible(importing);

    const auto *solid = std::get_if<MovieBackground::Solid>(&background.value);
    const auto *gradient = std::get_if<MovieBackground::Gradient>(&background.value);
    m_pickerRows[0]->setVisible(solid != nullptr);
    m_pickerRows[1]->setVisible(gradient != nullptr);
    m_pickerRows[2]->setVisible(gradient != nullptr);
    if (solid) {
        m_wells[0]->setColor(color(solid->color));
    }
    if (gradient) {
        m_wells[1]->setColor(color(gradient->first));
        m_wells[2]->setColor(color(gradient->second));
    }
    m_changeImage->setVisible(shownMode == BackgroundMode::Image);
    m_changeImage->setEnabled(!importing);
}

void BackgroundControls::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        for (std::size_t i = 0; i < m_pickers.size(); ++i) {
            m_wells[i]->setAccessibleName(lookUp(m_pickers[i].titleKey));
            m_wells[i]->setDialogTitle(lookUp(m_pickers[i].titleKey));
        }
        m_changeImage->setText(lookUp(QT_TRANSLATE_NOOP("Kestio", "更换背景图片")));
        refresh();
    }
    QWidget::changeEvent(event);
}

} // namespace kestio
