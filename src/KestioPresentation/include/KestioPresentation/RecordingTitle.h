#pragma once

#include <KestioApplication/RecordingDraft.h>
#include <KestioPresentation/AppLanguage.h>

#include <QString>

#include <chrono>

namespace kestio {

// The date text that stands for a recording without a name. Main thread only.
struct RecordingTitle
{
    // The date in the system time zone as the language writes the skeleton "MMMd HH:mm"
    // (abbreviated month, day, 24-hour time), through ICU's pattern generator in the locale
    // "en" for English and "zh-Hans" otherwise. The pattern is made once per language.
    static QString recordedAtText(std::chrono::system_clock::time_point date,
                                  const AppLanguage &language = AppLanguage::current());
    // What stands for the recording wherever it is listed or open: its name verbatim (an
    // empty name stays empty), else "录制 · %@" filled with the date text of recordedAt.
    static QString title(const RecordingSummary &summary,
                         const AppLanguage &language = AppLanguage::current());
};

} // namespace kestio
