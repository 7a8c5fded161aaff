#include <KestioPresentation/AppLanguage.h>
#include <KestioViews/StudioLanguage.h>

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>
#include <vector>

namespace kestio {

namespace {

// The tables installed for the language in force; replaced on every call.
std::vector<std::unique_ptr<QTranslator>> &installed()
{
    static std::vector<std::unique_ptr<QTranslator>> tables;
    return tables;
}

std::unique_ptr<QTranslator> loaded(const QString &name, const QString &folder)
{
    auto table = std::make_unique<QTranslator>();
    if (!table->load(name, folder)) {
        return nullptr;
    }
    return table;
}

} // namespace

void applyInterfaceLanguage()
{
    const AppLanguage language = AppLanguage::current();
    bool announced = false;
    for (const auto &table : installed()) {
        announced = QCoreApplication::removeTranslator(table.get()) || announced;
    }
    installed().clear();
    // Qt's own dialogs (message boxes, the file dialog) speak the interface language too.
    const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QString qtName = QStringLiteral("qtbase_") + language.locale().name();
    std::unique_ptr<QTranslator> candidates[] = {
        loaded(qtName, qtFolder),
        loaded(language.rawValue(), AppLanguage::translationsFolder()),
    };
    for (auto &table : candidates) {
        if (table) {
            announced = QCoreApplication::installTranslator(table.get()) || announced;
            installed().push_back(std::move(table));
        }
    }
    QLocale::setDefault(language.locale());
    if (!announced) {
        // No table changed (say, Chinese, which needs none): tell the widgets anyway.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(qApp, &change);
    }
}

QString interfaceText(const char *key, const char *disambiguation)
{
    return AppLanguage::current().text(key, disambiguation);
}

} // namespace kestio
