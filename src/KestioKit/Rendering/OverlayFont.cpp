#include "KestioRendering/OverlayFont.h"

#include <QFontDatabase>
#include <QStringList>

#include <mutex>

namespace kestio {
namespace {

QString chosenFamily()
{
    static std::once_flag once;
    static QString family;
    std::call_once(once, [] {
        const QStringList installed = QFontDatabase::families();
        const QStringList preferred = {QStringLiteral("Noto Sans CJK SC"),
                                       QStringLiteral("Noto Sans SC"),
                                       QStringLiteral("Noto Sans"),
                                       QStringLiteral("DejaVu Sans"),
                                       QStringLiteral("Helvetica")};
        for (const QString &name : preferred) {
            if (installed.contains(name, Qt::CaseInsensitive)) {
                family = name;
                return;
            }
        }
        family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    });
    return family;
}

} // namespace

QFont overlayFont(double pixelSize, bool bold)
{
    QFont font(chosenFamily());
    // Sizes are fractional pixels; pictures here are 96 dots per inch.
    font.setPointSizeF(pixelSize * 72.0 / 96.0);
    font.setBold(bold);
    font.setKerning(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace kestio
