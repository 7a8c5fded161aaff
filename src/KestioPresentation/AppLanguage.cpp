#include "QtText.h"

#include <KestioPresentation/AppLanguage.h>

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTranslator>

#include <map>
#include <memory>

namespace kestio {

namespace {

struct LoadedTables
{
    QString folder;
    bool folderChosen = false;
    // Null when the language has no table; looked for once per folder.
    std::map<QString, std::unique_ptr<QTranslator>> tables;
};

LoadedTables &loadedTables()
{
    static LoadedTables tables;
    return tables;
}

const QTranslator *tableFor(const QString &rawValue)
{
    LoadedTables &loaded = loadedTables();
    auto found = loaded.tables.find(rawValue);
    if (found == loaded.tables.end()) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(rawValue,
                              AppLanguage::translationsFolder(),
                              QString(),
                              QStringLiteral(".qm"))) {
            translator.reset();
        }
        found = loaded.tables.emplace(rawValue, std::move(translator)).first;
    }
    return found->second.get();
}

bool isSimplifiedChinese(const QStringList &subtags)
{
    // subtags[0] is "zh"; a script subtag has four letters, a region two (or three digits).
    std::optional<QString> script;
    std::optional<QString> region;
    for (qsizetype i = 1; i < subtags.size(); ++i) {
        const QString &tag = subtags[i];
        if (tag.size() == 4 && !script && !region) {
            script = tag.toLower();
        } else if ((tag.size() == 2 || tag.size() == 3) && !region) {
            region = tag.toUpper();
        }
    }
    if (script) {
        return *script == QLatin1String("hans");
    }
    return !region
           || (*region != QLatin1String("TW") && *region != QLatin1String("HK")
               && *region != QLatin1String("MO"));
}

} // namespace

std::optional<AppLanguage> AppLanguage::fromRawValue(QStringView rawValue)
{
    for (const AppLanguage &language : allCases()) {
        if (rawValue == language.rawValue()) {
            return language;
        }
    }
    return std::nullopt;
}

AppLanguage AppLanguage::systemDefault()
{
    return systemDefault(QLocale::system().uiLanguages());
}

AppLanguage AppLanguage::systemDefault(const QStringList &uiLanguages)
{
    for (const QString &entry : uiLanguages) {
        QString name = entry;
        name.replace(QLatin1Char('_'), QLatin1Char('-'));
        const QStringList subtags = name.split(QLatin1Char('-'), Qt::SkipEmptyParts);
        if (subtags.isEmpty()) {
            continue;
        }
        const QString language = subtags.first().toLower();
        if (language == QLatin1String("en")) {
            return english();
        }
        if (language == QLatin1String("zh") && isSimplifiedChinese(subtags)) {
            return simplifiedChinese();
        }
    }
    return english();
}

AppLanguage AppLanguage::current()
{
    const QSettings settings(QStringLiteral("Kestio"), QStringLiteral("Kestio"));
    const QVariant stored = settings.value(QString::fromUtf8(preferenceKey));
    if (stored.typeId() == QMetaType::QString) {
        if (const auto language = fromRawValue(stored.toString())) {
            return *language;
        }
    }
    return systemDefault();
}

QString AppLanguage::rawValue() const
{
    switch (m_case) {
    case Case::SimplifiedChinese:
        return QStringLiteral("zh-Hans");
    case Case::English:
        return QStringLiteral("en");
    }
    return {};
}

QString AppLanguage::nativeName() const
{
    switch (m_case) {
    case Case::SimplifiedChinese:
        return QStringLiteral("简体中文");
    case Case::English:
        return QStringLiteral("English");
    }
    return {};
}

QLocale AppLanguage::locale() const
{
    return m_case == Case::English
               ? QLocale(QLocale::English)
               : QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::AnyTerritory);
}

QString AppLanguage::text(const char *key, const char *disambiguation) const
{
    if (const QTranslator *table = tableFor(rawValue())) {
        const QString found = table->translate(kTranslationContext, key, disambiguation);
        if (!found.isEmpty()) {
            return found;
        }
    }
    return QString::fromUtf8(key);
}

QString AppLanguage::translationsFolder()
{
    LoadedTables &loaded = loadedTables();
    if (!loaded.folderChosen) {
        return QDir::cleanPath(QCoreApplication::applicationDirPath()
                               + QStringLiteral("/../Resources/translations"));
    }
    return loaded.folder;
}

void AppLanguage::setTranslationsFolder(const QString &folder)
{
    LoadedTables &loaded = loadedTables();
    loaded.folder = folder;
    loaded.folderChosen = true;
    loaded.tables.clear();
}

QString fillPlaceholder(const QString &text, const QString &argument)
{
    QString filled = text;
    return filled.replace(QStringLiteral("%@"), argument);
}

QString fillPlaceholders(const QString &text, const QStringList &arguments)
{
    static const QString markers[] = {QStringLiteral("%@"), QStringLiteral("%lld")};
    QString filled;
    filled.reserve(text.size());
    qsizetype next = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        const QString *marker = nullptr;
        for (const QString &candidate : markers) {
            if (QStringView(text).sliced(at).startsWith(candidate)) {
                marker = &candidate;
                break;
            }
        }
        if (marker && next < arguments.size()) {
            filled += arguments[next++];
            at += marker->size();
        } else {
            filled += text[at++];
        }
    }
    return filled;
}

QString displayTitle(const CaptureDisplay &display, const AppLanguage &language)
{
    if (display.name) {
        return toQString(*display.name);
    }
    return fillPlaceholder(language.text(QT_TRANSLATE_NOOP("Kestio", "显示器 %@")),
                           QString::number(display.displayID));
}

} // namespace kestio
