#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioValues.h>

namespace kestio {

const char *rawValue(StudioSourceMode mode)
{
    switch (mode) {
    case StudioSourceMode::Window:
        return QT_TRANSLATE_NOOP("Kestio", "窗口");
    case StudioSourceMode::Application:
        return QT_TRANSLATE_NOOP("Kestio", "应用");
    case StudioSourceMode::Display:
        return QT_TRANSLATE_NOOP("Kestio", "整屏");
    }
    return "";
}

std::optional<StudioSourceMode> studioSourceModeFromRawValue(std::string_view text)
{
    for (StudioSourceMode mode : kAllStudioSourceModes) {
        if (text == rawValue(mode)) {
            return mode;
        }
    }
    return std::nullopt;
}

} // namespace kestio
