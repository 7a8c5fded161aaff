#include "Kit/StudioWidgetStyle.h"
#include "Kit/ThemeState.h"

#include <KestioPresentation/SystemAppearance.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioTheme.h>

#include <QApplication>
#include <QPointer>
#include <QSettings>
#include <QToolTip>

namespace kestio {

namespace {

// What the last apply() chose; `system` keeps following the desktop.
struct AppliedTheme
{
    std::optional<StudioTheme> theme;
    QPointer<StudioWidgetStyle> style;
    bool following = false;
};

AppliedTheme &applied()
{
    static AppliedTheme state;
    return state;
}

void resolve()
{
    const AppliedTheme &state = applied();
    const bool dark =
        state.theme == StudioTheme::dark()
        || (state.theme == StudioTheme::system() && SystemAppearance::shared().prefersDark());
    StudioStyle::detail::setDark(dark);
    const QPalette palette = StudioWidgetStyle::palette();
    QApplication::setPalette(palette);
    QToolTip::setPalette(palette);
}

} // namespace

std::optional<StudioTheme> StudioTheme::fromRawValue(QStringView rawValue)
{
    for (const StudioTheme &theme : allCases()) {
        if (rawValue == theme.rawValue()) {
            return theme;
        }
    }
    return std::nullopt;
}

StudioTheme StudioTheme::current()
{
    const QSettings settings(QStringLiteral("Kestio"), QStringLiteral("Kestio"));
    const QString stored = settings.value(QString::fromLatin1(preferenceKey)).toString();
    return fromRawValue(stored).value_or(light());
}

QString StudioTheme::rawValue() const
{
    switch (m_case) {
    case Case::System:
        return QStringLiteral("system");
    case Case::Light:
        return QStringLiteral("light");
    case Case::Dark:
        return QStringLiteral("dark");
    }
    return QStringLiteral("light");
}

const char *StudioTheme::titleKey() const
{
    switch (m_case) {
    case Case::System:
        return QT_TRANSLATE_NOOP("Kestio", "跟随系统");
    case Case::Light:
        return QT_TRANSLATE_NOOP("Kestio", "浅色");
    case Case::Dark:
        return QT_TRANSLATE_NOOP("Kestio", "深色");
    }
    return "";
}

void StudioTheme::apply() const
{
    AppliedTheme &state = applied();
    if (!state.style || QApplication::style() != state.style.data()) {
        auto *style = new StudioWidgetStyle;
        QApplication::setStyle(style);
        state.style = style;
        QFont interface = StudioStyle::font(StudioStyle::TextStyle::Body);
        QApplication::setFont(interface);
    }
    if (!state.following) {
        state.following = true;
        QObject::connect(&SystemAppearance::shared(),
                         &SystemAppearance::prefersDarkChanged,
                         qApp,
                         [] {
                             if (applied().theme == StudioTheme::system()) {
                                 resolve();
                             }
                         });
    }
    state.theme = *this;
    resolve();
}

} // namespace kestio
