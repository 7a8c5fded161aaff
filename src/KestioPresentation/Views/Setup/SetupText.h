#pragma once

#include <KestioPresentation/AppLanguage.h>

#include <QCoreApplication>
#include <QString>

namespace kestio::setup {

// A text key of the setup screen in the installed interface language.
inline QString text(const char *key)
{
    return QCoreApplication::translate(AppLanguage::kTranslationContext, key);
}

} // namespace kestio::setup
