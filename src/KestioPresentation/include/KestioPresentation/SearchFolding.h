#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace kestio {

// The search of the music sheet and the source picker: case-, diacritic- and
// width-insensitive containment. Both sides are folded the same way (compatibility
// decomposition, combining marks dropped, full case folding), on ICU.
QString searchFolded(QStringView text);
// True when the folded `text` contains the folded `query`; an empty query is contained.
bool searchContains(QStringView text, QStringView query);
// True when `text` contains each of `words` (in any order, overlaps allowed).
bool searchContainsAll(QStringView text, const QStringList &words);

} // namespace kestio
