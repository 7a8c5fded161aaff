#pragma once

// The few places where the timeline reaches into the document types, gathered so the
// generic edit code reads items, sections and samples in one way.
#include <KestioDomain/EditDecisions.h>
#include <KestioDomain/EditTimeline.h>
#include <KestioDomain/InteractionSample.h>
#include <KestioDomain/SpeedSection.h>
#include <KestioDomain/SubtitleSegment.h>
#include <KestioDomain/TimeRange.h>
#include <KestioDomain/Uuid.h>
#include <KestioDomain/ZoomSegment.h>

namespace kestio::detail {

inline double speedFactor(PlaybackSpeed speed)
{
    return rawValue(speed);
}

inline const Uuid &itemID(const ZoomSegment &zoom)
{
    return zoom.id();
}
inline const Uuid &itemID(const SubtitleSegment &subtitle)
{
    return subtitle.id();
}
inline TimeRange itemRange(const ZoomSegment &zoom)
{
    return zoom.sourceRange();
}
inline TimeRange itemRange(const SubtitleSegment &subtitle)
{
    return subtitle.sourceRange();
}
inline void setItemRange(ZoomSegment &zoom, TimeRange range)
{
    zoom.setSourceRange(range);
}
inline void setItemRange(SubtitleSegment &subtitle, TimeRange range)
{
    subtitle.setSourceRange(range);
}

// The source time under output time t of a clip, snapped to the grid and held inside the
// clip's source range.
double sourceBoundary(const EditTimeline::Clip &clip, double outputTime);

} // namespace kestio::detail
