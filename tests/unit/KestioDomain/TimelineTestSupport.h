#pragma once

#include <KestioDomain/DemoTake.h>
#include <KestioDomain/EditDecisions.h>
#include <KestioDomain/EditTimeline.h>
#include <KestioDomain/TimeRange.h>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace kestio {

inline void PrintTo(const TimeRange &range, std::ostream *out)
{
    *out << "[" << range.lower << ", " << range.upper << ")";
}

inline void PrintTo(const SpeedSection &section, std::ostream *out)
{
    *out << "(" << section.sourceStart << ", x" << rawValue(section.speed) << ")";
}

inline void PrintTo(const EditTimeline::Clip &clip, std::ostream *out)
{
    *out << "{source ";
    PrintTo(clip.source, out);
    *out << " output ";
    PrintTo(clip.output, out);
    *out << " run ";
    PrintTo(clip.continuousSource, out);
    *out << " section ";
    PrintTo(clip.section, out);
    *out << "}";
}

namespace test {

inline DemoTake makeTake(double duration, std::vector<InteractionSample> interactions = {})
{
    DemoTake take;
    take.url = "/takes/A/movie.mp4";
    take.duration = duration;
    take.interactions = std::move(interactions);
    return take;
}

inline EditDecisions decisionsWith(std::vector<TimeRange> deletions,
                                   std::optional<std::vector<SpeedSection>> sections = {})
{
    EditDecisions decisions = EditDecisions::standard();
    decisions.deletions = std::move(deletions);
    decisions.speedSections = std::move(sections);
    return decisions;
}

inline EditTimeline::Clip clip(TimeRange source,
                               TimeRange output,
                               TimeRange run,
                               SpeedSection section = {0, PlaybackSpeed::Normal})
{
    return {source, output, run, section};
}

} // namespace test
} // namespace kestio
