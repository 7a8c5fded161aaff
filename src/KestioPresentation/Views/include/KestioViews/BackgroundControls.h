#pragma once

#include <KestioDomain/MovieAppearance.h>
#include <KestioPresentation/BackgroundPreset.h>

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace kestio {

class ElidedText;
class KeyedLabel;
class KeyedPicker;
class StudioModel;

// The colour well of a colour picker: a rounded swatch of the shown colour with a border
// in the palette's hairline colour. A click opens Qt's own colour dialog (no alpha) titled
// with the picker's title; `picked` carries the colour of an accepted dialog only, so one
// accepted colour is one change.
class ColorWell final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit ColorWell(QWidget *parent = nullptr);

    void setColor(const QColor &color);
    const QColor &color() const { return m_color; }
    // The dialog's title, already looked up.
    void setDialogTitle(const QString &title) { m_dialogTitle = title; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void picked(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void choose();

    QColor m_color;
    QString m_dialogTitle;
};

// The swatch of one gradient preset: its gradient from the bottom-leading to the
// top-trailing corner, a checkmark and a light border while it is the shown background.
// Checked means selected; only the owner changes that. Takes no keyboard focus.
class PresetSwatch final : public QAbstractButton
{
    Q_OBJECT

public:
    PresetSwatch(const BackgroundPreset &preset, QWidget *parent = nullptr);

    const BackgroundPreset &preset() const { return m_preset; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    BackgroundPreset m_preset;
};

// The background section of the inspector's global half: the twelve preset swatches with
// the shown preset's name, the background style picker ("editor.global.background"), the
// image-loading row and, by the shown background, one or two colour pickers or the button
// that changes the picture. Built once; the controller's notifications update it in place.
// Every user change is one StudioModel::updateAppearance call, so it commits only when the
// appearance really changed. Main thread.
class BackgroundControls final : public QWidget
{
    Q_OBJECT

public:
    // The style picker's choices, in its order.
    enum class BackgroundMode {
        Original,
        Solid,
        Gradient,
        Image,
    };
    static constexpr std::array<BackgroundMode, 4> kAllModes = {BackgroundMode::Original,
                                                                BackgroundMode::Solid,
                                                                BackgroundMode::Gradient,
                                                                BackgroundMode::Image};
    // "原画", "纯色", "渐变", "图片": also the texts shown.
    static const char *rawValue(BackgroundMode mode);
    static BackgroundMode mode(const MovieBackground &background);

    // One colour picker: its title key and how a picked colour makes the new background
    // from the shown one (none: the pick is ignored).
    struct ColorPicker
    {
        const char *titleKey = nullptr;
        std::function<std::optional<MovieBackground>(MovieColor, const MovieBackground &)> make;
    };

    explicit BackgroundControls(StudioModel &model, QWidget *parent = nullptr);

    // The preset whose gradient is the shown background exactly, if any.
    std::optional<BackgroundPreset> selectedPreset() const;
    // Applies a choice of the style picker: the image choice only opens the image panel.
    void setBackground(BackgroundMode mode);
    PresetSwatch *presetSwatch(std::size_t index) const { return m_swatches.at(index); }
    // The colour wells: the solid colour, and the gradient's start and end.
    ColorWell *solidColorWell() const { return m_wells[0]; }
    ColorWell *startColorWell() const { return m_wells[1]; }
    ColorWell *endColorWell() const { return m_wells[2]; }

    // A picked colour as the movie's: its sRGB components, clamped; none for an invalid one.
    static std::optional<MovieColor> movieColor(const QColor &picked);
    static QColor color(const MovieColor &color);

protected:
    void changeEvent(QEvent *event) override;

private:
    MovieAppearance shownAppearance() const;
    void apply(const MovieBackground &background);
    void pick(std::size_t picker, const QColor &picked);
    void refresh();

    StudioModel &m_model;
    std::array<PresetSwatch *, 12> m_swatches{};
    QWidget *m_presetGrid = nullptr;
    ElidedText *m_presetName = nullptr;
    KeyedPicker *m_mode = nullptr;
    QWidget *m_loading = nullptr;
    std::array<ColorPicker, 3> m_pickers;
    std::array<QWidget *, 3> m_pickerRows{};
    std::array<KeyedLabel *, 3> m_pickerTitles{};
    std::array<ColorWell *, 3> m_wells{};
    QPushButton *m_changeImage = nullptr;
};

} // namespace kestio
