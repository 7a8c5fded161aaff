#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace kestio {

// The appearance setting: light, dark or the desktop's. A plain value; `current()` reads
// the stored preference on every call. `apply()` puts the Fusion-based studio style, the
// interface font and the light or dark palette on the application and sets the one
// "effective dark" value every adaptive colour follows; applied `system` keeps following
// SystemAppearance until the next apply(). Main thread, after the QApplication exists and,
// the first time, before any widget does.
class StudioTheme final
{
public:
    // QSettings key under which the settings window stores the raw value.
    static constexpr const char *preferenceKey = "interfaceTheme";

    static StudioTheme system() { return StudioTheme(Case::System); }
    static StudioTheme light() { return StudioTheme(Case::Light); }
    static StudioTheme dark() { return StudioTheme(Case::Dark); }
    // In the order of the settings window's appearance row.
    static std::array<StudioTheme, 3> allCases() { return {system(), light(), dark()}; }
    // Exactly "system", "light" or "dark".
    static std::optional<StudioTheme> fromRawValue(QStringView rawValue);
    // The stored raw value; light when it is missing or unknown (nothing is written back).
    static StudioTheme current();

    QString rawValue() const;
    // The text key of its option: "跟随系统", "浅色", "深色".
    const char *titleKey() const;

    void apply() const;

    friend bool operator==(const StudioTheme &, const StudioTheme &) = default;

private:
    enum class Case {
        System,
        Light,
        Dark,
    };

    explicit StudioTheme(Case value)
        : m_case(value)
    {}

    Case m_case;
};

} // namespace kestio
