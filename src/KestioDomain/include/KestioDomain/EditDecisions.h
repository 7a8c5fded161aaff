#pragma once

#include <KestioDomain/Json.h>
#include <KestioDomain/MovieAppearance.h>
#include <KestioDomain/SpeedSection.h>
#include <KestioDomain/SubtitleSegment.h>
#include <KestioDomain/TimeRange.h>
#include <KestioDomain/ZoomSegment.h>

#include <optional>
#include <string>
#include <vector>

// Everything decided about one take, in source time: look and sound, default zoom depth,
// speed sections, zooms, subtitles, deletions, music and the footage's own audio level. A
// plain value; the body of the take's edit document and, written with sorted keys, the input
// of its edit revision.
namespace kestio {

inline constexpr double kDefaultZoomScale = 1.8;

struct EditDecisions
{
    MovieAppearance appearance;
    // Default depth of zooms that have none of their own; not clamped.
    double zoomScale = kDefaultZoomScale;
    // Absent means only the base section; present and empty is kept apart from absent.
    std::optional<std::vector<SpeedSection>> speedSections;
    std::vector<ZoomSegment> zoomSegments;
    std::vector<SubtitleSegment> subtitles;
    // As stored: neither sorted nor merged here.
    std::vector<TimeRange> deletions;
    // Relative to the take's folder, or a bare file name.
    std::optional<std::string> musicFile;
    double originalAudio = 1;

    // The standard decisions.
    EditDecisions() = default;
    // Stores every value as given except the audio level, which passes through clampedAudio.
    EditDecisions(MovieAppearance appearance,
                  double zoomScale,
                  std::vector<ZoomSegment> zoomSegments,
                  std::vector<SubtitleSegment> subtitles,
                  std::vector<TimeRange> deletions,
                  std::optional<std::string> musicFile,
                  std::optional<std::vector<SpeedSection>> speedSections,
                  double originalAudio);

    static const EditDecisions &standard();
    // A newly recorded take's decisions: standard with the purple background and the given
    // key-caption choice.
    static EditDecisions initial(bool showKeys);
    // Finite levels are held within 0...1; a non-finite level gives 1.
    static double clampedAudio(double level);

    // Field by field; a NaN number equals nothing, so such decisions are unequal to
    // themselves.
    friend bool operator==(const EditDecisions &, const EditDecisions &) = default;
};

// Keys in declared order, absent optionals left out. The reader throws JsonError; a null
// optional reads as absent, a missing "originalAudio" as 1.
Json toJson(const EditDecisions &decisions);
EditDecisions editDecisionsFromJson(const Json &json);

} // namespace kestio
