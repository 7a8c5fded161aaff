#include "DocumentTesting.h"

#include <KestioDomain/InteractionSample.h>

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace kestio {
namespace {

using test::readFailure;
using test::readText;
using test::written;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

InteractionSample sampleWith(std::optional<Rect> region, std::optional<Point> focus = {})
{
    return InteractionSample(1,
                             {0.5, 0.5},
                             InteractionKind::Selection,
                             DemoCursorShape::IBeam,
                             region,
                             focus);
}

TEST(InteractionSampleTest, KeepsFocusPointsOnlyInsideTheUnitSquare)
{
    const struct
    {
        Point focus;
        bool kept;
    } rows[] = {
        {{1, 1}, true},
        {{0, 0}, true},
        {{0.3, 0.7}, true},
        {{1.0000001, 0.5}, false},
        {{-0.01, 0.3}, false},
        {{NAN, 0.5}, false},
        {{0.5, kInf}, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.focus.x << "," << row.focus.y);
        const auto focus = sampleWith(std::nullopt, row.focus).focusPoint();
        EXPECT_EQ(focus.has_value(), row.kept);
        if (row.kept) {
            EXPECT_EQ(*focus, row.focus);
        }
    }
}

TEST(InteractionSampleTest, NormalizesRegions)
{
    const struct
    {
        Rect region;
        std::optional<Rect> stored;
    } rows[] = {
        {{0.25, 0.5, 0.125, 0.375}, Rect(0.25, 0.5, 0.125, 0.375)},
        // Sizes are recomputed from the cut edges, in double precision.
        {{0.2, 0.3, 0.4, 0.5}, Rect(0.2, 0.3, (0.2 + 0.4) - 0.2, (0.3 + 0.5) - 0.3)},
        {{0.9, 0.9, 0.5, 0.5}, Rect(0.9, 0.9, 1 - 0.9, 1 - 0.9)},
        {{-0.5, -0.5, 1, 0.75}, Rect(0, 0, 0.5, 0.25)},
        {{0.5, 0.5, -0.2, 0.3}, Rect(0.3, 0.5, 0.5 - 0.3, (0.5 + 0.3) - 0.5)},
        {{1, 0, 0.5, 0.5}, std::nullopt},
        {{0, 1, 0.5, 0.5}, std::nullopt},
        {{0.2, 0.2, 0, 0.5}, std::nullopt},
        {{0.2, 0.2, 0.5, 0}, std::nullopt},
        {{2, 2, 1, 1}, std::nullopt},
        {{-2, 0, 1, 1}, std::nullopt},
        {{0.2, 0.2, kInf, 0.1}, std::nullopt},
        {{kNaN, 0.2, 0.1, 0.1}, std::nullopt},
        {{0.2, -kInf, 0.1, 0.1}, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.region.origin.x << "," << row.region.origin.y << ","
                                        << row.region.size.width << "," << row.region.size.height);
        EXPECT_EQ(sampleWith(row.region).region(), row.stored);
    }
}

TEST(InteractionSampleTest, StoresTimePointKindAndCursorUnchanged)
{
    const InteractionSample sample(-3, {-0.2, 1.5}, InteractionKind::Hidden, DemoCursorShape::Hand);
    EXPECT_EQ(sample.time(), -3);
    EXPECT_EQ(sample.point(), (Point{-0.2, 1.5}));
    EXPECT_EQ(sample.kind(), InteractionKind::Hidden);
    EXPECT_EQ(sample.cursor(), DemoCursorShape::Hand);
    EXPECT_EQ(sample.region(), std::nullopt);
    EXPECT_EQ(sample.focusPoint(), std::nullopt);
}

TEST(InteractionSampleTest, PointerEventsAreAllButTextSamples)
{
    for (InteractionKind kind : kAllInteractionKinds) {
        const bool text = kind == InteractionKind::Typing || kind == InteractionKind::Selection;
        EXPECT_EQ(isPointerEvent(kind), !text);
    }
}

TEST(InteractionSampleTest, WritesKeysInOrderAndOnlyPresentOptionals)
{
    const InteractionSample bare(2.5, {0.25, 0.5}, InteractionKind::Click, DemoCursorShape::Arrow);
    EXPECT_EQ(written(bare),
              R"({"time":2.5,"point":[0.25,0.5],"kind":{"click":{}},"cursor":"arrow"})");

    const InteractionSample full(3,
                                 {0.25, 0.5},
                                 InteractionKind::Typing,
                                 DemoCursorShape::IBeam,
                                 Rect(0.125, 0.25, 0.375, 0.5),
                                 Point{0.5, 0.75});
    const char *text = R"({"time":3,"point":[0.25,0.5],"kind":{"typing":{}},"cursor":"iBeam",)"
                       R"("region":[[0.125,0.25],[0.375,0.5]],"focusPoint":[0.5,0.75]})";
    EXPECT_EQ(written(full), text);
    EXPECT_EQ(readText(interactionSampleFromJson, text), full);
}

TEST(InteractionSampleTest, EveryKindAndShapeRoundTrips)
{
    for (InteractionKind kind : kAllInteractionKinds) {
        for (DemoCursorShape shape : kAllDemoCursorShapes) {
            test::expectValueRoundTrip(InteractionSample(1.25, {0.5, 0.5}, kind, shape),
                                       interactionSampleFromJson);
        }
    }
}

TEST(InteractionSampleTest, ReaderNormalizesLikeTheConstructor)
{
    const InteractionSample read =
        readText(interactionSampleFromJson,
                 R"({"focusPoint":[1.5,0.5],"region":[[0.9,0.9],[0.5,0.5]],"cursor":"hand",)"
                 R"("kind":{"drag":{}},"point":[0.1,0.2],"time":4,"other":1})");
    EXPECT_EQ(read,
              InteractionSample(4,
                                {0.1, 0.2},
                                InteractionKind::Drag,
                                DemoCursorShape::Hand,
                                Rect(0.9, 0.9, 0.5, 0.5),
                                Point{1.5, 0.5}));
    EXPECT_EQ(read.region(), Rect(0.9, 0.9, 1 - 0.9, 1 - 0.9));
    EXPECT_EQ(read.focusPoint(), std::nullopt);
    EXPECT_EQ(readText(interactionSampleFromJson,
                       R"({"time":4,"point":[0,0],"kind":{"move":{}},"cursor":"arrow",)"
                       R"("region":null,"focusPoint":null})"),
              InteractionSample(4, {0, 0}, InteractionKind::Move, DemoCursorShape::Arrow));
}

TEST(InteractionSampleTest, StoredRegionsSurviveWritingAndReading)
{
    // Sizes are recomputed from cut edges; a stored region must come back bit for bit, or a
    // saved log would drift with every save.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> origin(-0.5, 1.0);
    std::uniform_real_distribution<double> size(-1.0, 1.0);
    int kept = 0;
    for (int i = 0; i < 5000; ++i) {
        const InteractionSample sample =
            sampleWith(Rect(origin(random), origin(random), size(random), size(random)));
        if (sample.region()) {
            ++kept;
            ASSERT_EQ(readText(interactionSampleFromJson, written(sample)), sample);
        }
    }
    EXPECT_GT(kept, 1000);
}

TEST(InteractionSampleTest, KindObjectsNeedExactlyOneCaseKey)
{
    const std::string oneKey = json::kOneKeyFailure;
    EXPECT_EQ(readFailure(interactionKindFromJson, R"({"tap":{}})"), oneKey);
    EXPECT_EQ(readFailure(interactionKindFromJson, R"({})"), oneKey);
    EXPECT_EQ(readFailure(interactionKindFromJson, R"({"click":{},"drag":{}})"), oneKey);
    EXPECT_EQ(readText(interactionKindFromJson, R"({"click":{},"tap":1})"), InteractionKind::Click);
    EXPECT_NE(readFailure(interactionKindFromJson, R"({"click":true})"), "<no failure>");
    EXPECT_NE(readFailure(interactionKindFromJson, R"("click")"), "<no failure>");
}

TEST(InteractionSampleTest, RefusesBrokenSamples)
{
    const char *texts[] = {
        R"({"point":[0,0],"kind":{"move":{}},"cursor":"arrow"})",
        R"({"time":1,"kind":{"move":{}},"cursor":"arrow"})",
        R"({"time":1,"point":[0,0],"cursor":"arrow"})",
        R"({"time":1,"point":[0,0],"kind":{"move":{}}})",
        R"({"time":1,"point":[0,0],"kind":{"move":{}},"cursor":"pointer"})",
        R"({"time":1,"point":[0,0],"kind":{"move":{}},"cursor":"Arrow"})",
        R"({"time":"1","point":[0,0],"kind":{"move":{}},"cursor":"arrow"})",
        R"({"time":1,"point":[0],"kind":{"move":{}},"cursor":"arrow"})",
        R"({"time":1,"point":[0,0],"kind":{"move":{}},"cursor":"arrow","region":[0,0,1,1]})",
        R"({"time":1,"point":[0,0],"kind":{"move":{}},"cursor":"arrow","focusPoint":{}})",
        R"({"time":1e400,"point":[0,0],"kind":{"move":{}},"cursor":"arrow"})",
        R"([])",
    };
    for (const char *text : texts) {
        EXPECT_NE(readFailure(interactionSampleFromJson, text), "<no failure>") << text;
    }
}

TEST(InteractionSampleTest, CursorRawValues)
{
    EXPECT_EQ(rawValue(DemoCursorShape::Arrow), "arrow");
    EXPECT_EQ(rawValue(DemoCursorShape::Hand), "hand");
    EXPECT_EQ(rawValue(DemoCursorShape::IBeam), "iBeam");
    EXPECT_EQ(demoCursorShapeFromRawValue("iBeam"), DemoCursorShape::IBeam);
    EXPECT_EQ(demoCursorShapeFromRawValue("ibeam"), std::nullopt);
}

} // namespace
} // namespace kestio
