#pragma once

#include <KestioApplication/RecordingCatalog.h>

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <array>
#include <optional>

namespace kestio {

// Keys of interface texts are the Simplified Chinese texts themselves, all in the one
// context "Kestio"; each is written as QT_TRANSLATE_NOOP("Kestio", "…") where it is used, so
// lupdate finds it (lupdate expands no macro of ours).
//
// One of the studio's two interface languages, the choice in force, and the lookup of
// interface texts in a language's own table. A plain value; the statics read the stored
// preference on every call and load each language's table once, on the main thread.
class AppLanguage final
{
public:
    static constexpr const char *kTranslationContext = "Kestio";
    // QSettings key under which the settings window stores the raw value.
    static constexpr const char *preferenceKey = "interfaceLanguage";

    static AppLanguage simplifiedChinese() { return AppLanguage(Case::SimplifiedChinese); }
    static AppLanguage english() { return AppLanguage(Case::English); }
    // In the order of the language menu.
    static std::array<AppLanguage, 2> allCases() { return {simplifiedChinese(), english()}; }
    // Exactly "zh-Hans" or "en", case-sensitive.
    static std::optional<AppLanguage> fromRawValue(QStringView rawValue);

    // The first of the system's interface languages that is English or Simplified
    // Chinese decides; English when none is.
    static AppLanguage systemDefault();
    // The same rule over a list in QLocale::uiLanguages() form: "en…" gives English;
    // "zh-Hans…", or a plain "zh" whose region is absent or none of TW, HK, MO, gives
    // Simplified Chinese; every other entry (Traditional Chinese included) is skipped.
    static AppLanguage systemDefault(const QStringList &uiLanguages);
    // The stored preference when it is exactly a raw value, else systemDefault().
    static AppLanguage current();

    QString rawValue() const;
    QString nativeName() const;
    QLocale locale() const;
    // The key's text in this language's table ("<raw value>.qm" in the translations
    // folder); the key itself when the table or its entry is missing. Placeholders stay
    // in the text for the caller to fill. A disambiguation picks the entry written for one
    // use of a key that needs two translations (关闭: "Close" a window, sounds "Off"); a
    // table without that entry gives the key's plain one.
    QString text(const char *key, const char *disambiguation = nullptr) const;

    // Where the tables are: by default the bundle's Contents/Resources/translations
    // beside the executable's folder. Changing it drops the loaded tables.
    static QString translationsFolder();
    static void setTranslationsFolder(const QString &folder);

    friend bool operator==(const AppLanguage &, const AppLanguage &) = default;

private:
    enum class Case {
        SimplifiedChinese,
        English,
    };

    explicit AppLanguage(Case value)
        : m_case(value)
    {}

    Case m_case;
};

// A text key with the disambiguation of its use, as QT_TRANSLATE_NOOP3 writes it.
struct TextKey
{
    const char *key = "";
    const char *disambiguation = nullptr;
};

// "%@" in a looked-up text replaced by the argument, literally; the text is never used as
// a format, so a translation with other markers cannot misbehave.
QString fillPlaceholder(const QString &text, const QString &argument);
// Each "%@" and "%lld" in a looked-up text replaced by the next argument, in the order the
// markers stand, literally (numbers come already written); markers beyond the arguments
// stay, and an argument's own text is never scanned for markers.
QString fillPlaceholders(const QString &text, const QStringList &arguments);

// The title of a display among the capture sources: its name verbatim, else
// "显示器 %@" with its number in the given language.
QString displayTitle(const CaptureDisplay &display,
                     const AppLanguage &language = AppLanguage::current());

} // namespace kestio
