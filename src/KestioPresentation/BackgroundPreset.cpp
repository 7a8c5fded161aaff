#include <KestioPresentation/BackgroundPreset.h>

#include <QtGlobal>

#include <array>

namespace kestio {

namespace {

// MovieColor clamps in its constructor, so the table is built once at first use rather
// than as a constant expression.
const std::array<BackgroundPreset, 12> &presets()
{
    static const std::array<BackgroundPreset, 12> table = {{
        {"berry", QT_TRANSLATE_NOOP("Kestio", "莓果"), {0.91, 0.37, 0.68}, {0.56, 0.29, 0.92}},
        {"bay", QT_TRANSLATE_NOOP("Kestio", "海湾"), {0.14, 0.66, 0.71}, {0.18, 0.53, 0.90}},
        {"bell", QT_TRANSLATE_NOOP("Kestio", "蓝铃"), {0.61, 0.74, 0.98}, {0.75, 0.71, 0.99}},
        {"morningMist",
         QT_TRANSLATE_NOOP("Kestio", "晨雾"),
         {0.62, 0.84, 0.87},
         {0.80, 0.66, 0.89}},
        {"soda", QT_TRANSLATE_NOOP("Kestio", "汽水"), {0.12, 0.70, 0.92}, {0.77, 0.20, 0.96}},
        {"honey", QT_TRANSLATE_NOOP("Kestio", "蜜金"), {0.94, 0.55, 0.24}, {0.97, 0.81, 0.35}},
        {"lime", QT_TRANSLATE_NOOP("Kestio", "青柠"), {0.78, 0.96, 0.43}, {0.27, 0.84, 0.47}},
        {"iris", QT_TRANSLATE_NOOP("Kestio", "鸢尾"), {0.49, 0.59, 0.94}, {0.62, 0.55, 0.95}},
        {"peachFrost", QT_TRANSLATE_NOOP("Kestio", "桃霜"), {0.62, 0.92, 0.82}, {0.95, 0.76, 0.89}},
        {"peacock", QT_TRANSLATE_NOOP("Kestio", "孔雀"), {0.17, 0.89, 0.64}, {0.07, 0.75, 0.87}},
        {"bolt", QT_TRANSLATE_NOOP("Kestio", "紫电"), {0.49, 0.36, 0.96}, {0.29, 0.55, 0.98}},
        {"coral", QT_TRANSLATE_NOOP("Kestio", "珊瑚"), {0.98, 0.56, 0.59}, {0.99, 0.70, 0.42}},
    }};
    return table;
}

} // namespace

std::span<const BackgroundPreset> BackgroundPreset::all()
{
    return presets();
}

std::optional<BackgroundPreset> BackgroundPreset::matching(const MovieBackground &background)
{
    for (const BackgroundPreset &preset : presets()) {
        if (preset.gradient() == background) {
            return preset;
        }
    }
    return std::nullopt;
}

MovieColor defaultSolidBackgroundColor()
{
    return {0.13, 0.12, 0.20};
}

} // namespace kestio
