#include "QtText.h"

#include <KestioPresentation/RecordingTitle.h>

#include <QTimeZone>

#include <map>
#include <memory>
#include <vector>

#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/ustring.h>

namespace kestio {

namespace {

const char *icuLocale(const AppLanguage &language)
{
    return language == AppLanguage::english() ? "en" : "zh_Hans";
}

std::u16string toUtf16(const QString &text)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()),
                          static_cast<std::size_t>(text.size()));
}

// The locale's best pattern for the skeleton; empty when ICU cannot make one.
std::u16string bestPattern(const char *locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateTimePatternGenerator, decltype(&udatpg_close)> generator(
        udatpg_open(locale, &status),
        &udatpg_close);
    if (U_FAILURE(status)) {
        return {};
    }
    const std::u16string skeleton = u"MMMd HH:mm";
    std::vector<UChar> pattern(64);
    for (int attempt = 0; attempt < 2; ++attempt) {
        status = U_ZERO_ERROR;
        const int32_t length = udatpg_getBestPattern(generator.get(),
                                                     skeleton.data(),
                                                     static_cast<int32_t>(skeleton.size()),
                                                     pattern.data(),
                                                     static_cast<int32_t>(pattern.size()),
                                                     &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            pattern.resize(static_cast<std::size_t>(length) + 1);
            continue;
        }
        if (U_FAILURE(status)) {
            return {};
        }
        return std::u16string(pattern.data(), static_cast<std::size_t>(length));
    }
    return {};
}

const std::u16string &cachedPattern(const AppLanguage &language)
{
    static std::map<QString, std::u16string> patterns;
    const QString key = language.rawValue();
    auto found = patterns.find(key);
    if (found == patterns.end()) {
        found = patterns.emplace(key, bestPattern(icuLocale(language))).first;
    }
    return found->second;
}

} // namespace

QString RecordingTitle::recordedAtText(std::chrono::system_clock::time_point date,
                                       const AppLanguage &language)
{
    const std::u16string &pattern = cachedPattern(language);
    if (pattern.empty()) {
        return {};
    }
    const std::u16string zone = toUtf16(QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateFormat, decltype(&udat_close)> formatter(
        udat_open(UDAT_PATTERN,
                  UDAT_PATTERN,
                  icuLocale(language),
                  zone.data(),
                  static_cast<int32_t>(zone.size()),
                  pattern.data(),
                  static_cast<int32_t>(pattern.size()),
                  &status),
        &udat_close);
    if (U_FAILURE(status)) {
        return {};
    }
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count();
    std::vector<UChar> text(64);
    for (int attempt = 0; attempt < 2; ++attempt) {
        status = U_ZERO_ERROR;
        const int32_t length = udat_format(formatter.get(),
                                           static_cast<UDate>(milliseconds),
                                           text.data(),
                                           static_cast<int32_t>(text.size()),
                                           nullptr,
                                           &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            text.resize(static_cast<std::size_t>(length) + 1);
            continue;
        }
        if (U_FAILURE(status)) {
            return {};
        }
        return QString::fromUtf16(text.data(), length);
    }
    return {};
}

QString RecordingTitle::title(const RecordingSummary &summary, const AppLanguage &language)
{
    if (summary.name) {
        return toQString(*summary.name);
    }
    return fillPlaceholder(language.text(QT_TRANSLATE_NOOP("Kestio", "录制 · %@")),
                           recordedAtText(summary.recordedAt, language));
}

} // namespace kestio
