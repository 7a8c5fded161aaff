#pragma once

#include <QString>

namespace kestio {

// The one call after the interface-language preference changes: installs the chosen
// language's tables (Kestio's and Qt's own qtbase table for its dialogs), sets the default
// locale to the language's and sends QEvent::LanguageChange to every widget, whose
// changeEvent then looks its texts up again. Also run once at start. Main thread.
void applyInterfaceLanguage();

// A text key looked up in the interface language in force (the key itself without an entry),
// with the disambiguation of its use where one key has two translations.
QString interfaceText(const char *key, const char *disambiguation = nullptr);

} // namespace kestio
