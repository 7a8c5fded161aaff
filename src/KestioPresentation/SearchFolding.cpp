#include <KestioPresentation/SearchFolding.h>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace kestio {

namespace {

icu::UnicodeString toIcu(QStringView text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace

QString searchFolded(QStringView text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2 *decompose = icu::Normalizer2::getNFKDInstance(status);
    if (U_FAILURE(status)) {
        return text.toString().toCaseFolded();
    }
    icu::UnicodeString decomposed = decompose->normalize(toIcu(text), status);
    if (U_FAILURE(status)) {
        return text.toString().toCaseFolded();
    }
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) {
            bare.append(c);
        }
        i += U16_LENGTH(c);
    }
    bare.foldCase(U_FOLD_CASE_DEFAULT);
    return fromIcu(bare);
}

bool searchContains(QStringView text, QStringView query)
{
    if (query.isEmpty()) {
        return true;
    }
    return searchFolded(text).contains(searchFolded(query));
}

bool searchContainsAll(QStringView text, const QStringList &words)
{
    const QString folded = searchFolded(text);
    for (const QString &word : words) {
        if (!folded.contains(searchFolded(word))) {
            return false;
        }
    }
    return true;
}

} // namespace kestio
