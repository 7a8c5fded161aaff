#include "DocumentTesting.h"

#include <KestioDomain/SpeedSection.h>

#include <gtest/gtest.h>

#include <limits>

namespace kestio {
namespace {

using test::readFailure;
using test::readText;
using test::written;

TEST(PlaybackSpeedTest, FactorsInOrderAndExactLookup)
{
    const double factors[] = {0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 3, 4};
    ASSERT_EQ(kAllPlaybackSpeeds.size(), std::size(factors));
    for (std::size_t i = 0; i < kAllPlaybackSpeeds.size(); ++i) {
        EXPECT_EQ(rawValue(kAllPlaybackSpeeds[i]), factors[i]);
        EXPECT_EQ(playbackSpeedFromRawValue(factors[i]), kAllPlaybackSpeeds[i]);
    }
    for (double other : {1.1, 0.250001, 0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(playbackSpeedFromRawValue(other), std::nullopt) << other;
    }
}

TEST(SpeedSectionTest, RoundTripsThroughItsText)
{
    const SpeedSection section{12.5, PlaybackSpeed::ThreeQuarters};
    EXPECT_EQ(written(section), R"({"sourceStart":12.5,"speed":0.75})");
    test::expectValueRoundTrip(section, speedSectionFromJson);
    EXPECT_EQ(readText(speedSectionFromJson, R"({"speed":1.0,"sourceStart":-3,"x":1})"),
              (SpeedSection{-3, PlaybackSpeed::Normal}));
}

TEST(SpeedSectionTest, RefusesUnknownSpeedsAndMissingKeys)
{
    const char *texts[] = {
        R"({"sourceStart":1,"speed":2.5})",
        R"({"sourceStart":1,"speed":"2"})",
        R"({"sourceStart":1})",
        R"({"speed":2})",
        R"({"sourceStart":null,"speed":2})",
    };
    for (const char *text : texts) {
        EXPECT_NE(readFailure(speedSectionFromJson, text), "<no failure>") << text;
    }
}

TEST(SpeedSectionTest, IdentityIsTheStart)
{
    const SpeedSection a{4, PlaybackSpeed::Double};
    const SpeedSection b{4, PlaybackSpeed::Half};
    EXPECT_NE(a, b);
    EXPECT_EQ(a.id(), b.id());
}

} // namespace
} // namespace kestio
