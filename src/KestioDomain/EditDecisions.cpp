#include "KestioDomain/EditDecisions.h"

#include <cmath>

namespace kestio {

EditDecisions::EditDecisions(MovieAppearance appearance_,
                             double zoomScale_,
                             std::vector<ZoomSegment> zoomSegments_,
                             std::vector<SubtitleSegment> subtitles_,
                             std::vector<TimeRange> deletions_,
                             std::optional<std::string> musicFile_,
                             std::optional<std::vector<SpeedSection>> speedSections_,
                             double originalAudio_)
    : appearance(std::move(appearance_))
    , zoomScale(zoomScale_)
    , speedSections(std::move(speedSections_))
    , zoomSegments(std::move(zoomSegments_))
    , subtitles(std::move(subtitles_))
    , deletions(std::move(deletions_))
    , musicFile(std::move(musicFile_))
    , originalAudio(clampedAudio(originalAudio_))
{}

const EditDecisions &EditDecisions::standard()
{
    static const EditDecisions kStandard;
    return kStandard;
}

EditDecisions EditDecisions::initial(bool showKeys)
{
    EditDecisions decisions = standard();
    decisions.appearance.background = MovieBackground::purple();
    decisions.appearance.showKeys = showKeys;
    return decisions;
}

double EditDecisions::clampedAudio(double level)
{
    if (!std::isfinite(level)) {
        return 1;
    }
    return clampOr(level, 0, 1, 1);
}

} // namespace kestio
