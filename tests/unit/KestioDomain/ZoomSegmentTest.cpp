#include "DocumentTesting.h"

#include <KestioDomain/ZoomSegment.h>

#include <gtest/gtest.h>

#include <limits>

namespace kestio {
namespace {

using test::kZoomId;
using test::readFailure;
using test::readText;
using test::written;
using Axis = ZoomRotation::Axis;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Uuid zoomId()
{
    return *Uuid::parse(kZoomId);
}

void expectRotation(const ZoomRotation &r, double x, double y, double z)
{
    EXPECT_EQ(r.x(), x);
    EXPECT_EQ(r.y(), y);
    EXPECT_EQ(r.z(), z);
}

TEST(ZoomRotationTest, AxisNormalizationRoundsHalvesAwayAndClamps)
{
    const struct
    {
        Axis axis;
        double in;
        double out;
    } rows[] = {
        {Axis::X, 12.5, 13},
        {Axis::X, -12.5, -13},
        {Axis::X, 0.5, 1},
        {Axis::X, -2.5, -3},
        {Axis::X, 0.49999999999999994, 0},
        {Axis::X, -0.49999999999999994, 0},
        {Axis::X, 2.4999999999999996, 2},
        {Axis::Y, -0.5, -1},
        {Axis::Y, 29.6, 30},
        {Axis::Y, 45, 30},
        {Axis::Y, -31, -30},
        {Axis::Z, 31, 15},
        {Axis::Z, -15.4, -15},
        {Axis::Z, -15.5, -15},
        {Axis::Z, 1e300, 15},
        {Axis::Z, kNaN, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << rawValue(row.axis) << " " << row.in);
        EXPECT_EQ(ZoomRotation::normalized(row.axis, row.in), row.out);
    }
    EXPECT_EQ(ZoomRotation::range(Axis::X), (ZoomRotation::AxisRange{-30, 30}));
    EXPECT_EQ(ZoomRotation::range(Axis::Y), (ZoomRotation::AxisRange{-30, 30}));
    EXPECT_EQ(ZoomRotation::range(Axis::Z), (ZoomRotation::AxisRange{-15, 15}));
}

TEST(ZoomRotationTest, ConstructorNormalizesOrFallsBackToFront)
{
    expectRotation(ZoomRotation(12.5, -12.5, 0.49999999999999994), 13, -13, 0);
    expectRotation(ZoomRotation(45, -31, 20), 30, -30, 15);
    EXPECT_EQ(ZoomRotation(kNaN, 10, 5), ZoomRotation::front());
    EXPECT_EQ(ZoomRotation(1, 2, kInf), ZoomRotation::front());
    EXPECT_EQ(ZoomRotation(-kInf, 2, 3), ZoomRotation::front());
}

TEST(ZoomRotationTest, SettingOneAxis)
{
    const ZoomRotation tilt(10, 0, 0);
    expectRotation(tilt.setting(Axis::Z, 17.6), 10, 0, 15);
    expectRotation(tilt.setting(Axis::X, -kInf), 10, 0, 0);
    expectRotation(tilt.setting(Axis::Y, kNaN), 10, 0, 0);
    expectRotation(tilt.setting(Axis::Y, -7.5), 10, -8, 0);
    EXPECT_EQ(tilt[Axis::X], 10);
    EXPECT_EQ(tilt[Axis::Y], 0);
}

TEST(ZoomRotationTest, PresetsInInspectorOrder)
{
    const auto &presets = ZoomRotation::presets();
    const double xs[] = {-12, 0, 12};
    const double ys[] = {18, 0, -18};
    for (std::size_t i = 0; i < presets.size(); ++i) {
        SCOPED_TRACE(i);
        expectRotation(presets[i], xs[i / 3], ys[i % 3], 0);
    }
    EXPECT_EQ(presets[4], ZoomRotation::front());
}

TEST(ZoomRotationTest, AxisRawValues)
{
    for (Axis axis : ZoomRotation::kAllAxes) {
        EXPECT_EQ(zoomRotationAxisFromRawValue(rawValue(axis)), axis);
    }
    EXPECT_EQ(rawValue(Axis::Z), "z");
    EXPECT_EQ(zoomRotationAxisFromRawValue("X"), std::nullopt);
}

TEST(ZoomRotationTest, PositionAndRotationForms)
{
    EXPECT_EQ(written(ZoomPosition::followCursor()), R"({"followCursor":{}})");
    EXPECT_EQ(written(ZoomPosition::fixed({0.25, 1})), R"({"fixed":{"_0":[0.25,1]}})");
    // The bare position reader takes the point as it is; the zoom clamps it.
    EXPECT_EQ(readText(zoomPositionFromJson, R"({"fixed":{"_0":[2,-1]}})"),
              ZoomPosition::fixed({2, -1}));
    test::expectValueRoundTrip(ZoomPosition::fixed({0.5, 0.125}), zoomPositionFromJson);
    test::expectValueRoundTrip(ZoomPosition::followCursor(), zoomPositionFromJson);

    EXPECT_EQ(written(ZoomRotation(-12, 18, 0)), R"({"x":-12,"y":18,"z":0})");
    for (const ZoomRotation &preset : ZoomRotation::presets()) {
        test::expectValueRoundTrip(preset, zoomRotationFromJson);
    }
    EXPECT_EQ(readText(zoomRotationFromJson, R"({"z":-20.5,"y":0.5,"x":-0.5,"w":1})"),
              ZoomRotation(-1, 1, -15));
    EXPECT_NE(readFailure(zoomRotationFromJson, R"({"x":1,"y":2})"), "<no failure>");
}

TEST(ZoomSegmentTest, ConstructorClampsPositionAndDepth)
{
    const TimeRange range{1, 2};
    EXPECT_EQ(ZoomSegment(zoomId(), range, ZoomPosition::fixed({1.5, -0.2})).position(),
              ZoomPosition::fixed({1, 0}));
    EXPECT_EQ(ZoomSegment(zoomId(), range, ZoomPosition::fixed({kNaN, 0.5})).position(),
              ZoomPosition::followCursor());
    EXPECT_EQ(ZoomSegment(zoomId(), range, ZoomPosition::fixed({0.5, kInf})).position(),
              ZoomPosition::followCursor());
    const struct
    {
        std::optional<double> in;
        std::optional<double> out;
    } depths[] =
        {{0.5, 1}, {9, 4}, {2.5, 2.5}, {kNaN, std::nullopt}, {-kInf, std::nullopt}, {{}, {}}};
    for (const auto &row : depths) {
        SCOPED_TRACE(row.in ? *row.in : -1);
        EXPECT_EQ(ZoomSegment(zoomId(), range, {}, row.in).depth(), row.out);
    }
    // The range is not validated.
    EXPECT_EQ(ZoomSegment(zoomId(), {3, 1}).sourceRange(), (TimeRange{3, 1}));
}

TEST(ZoomSegmentTest, SettersIgnoreNonFiniteInput)
{
    const ZoomSegment original(zoomId(), {1, 2}, ZoomPosition::fixed({0.25, 0.75}), 2.0);
    ZoomSegment zoom = original;
    zoom.setPosition(ZoomPosition::fixed({kInf, 0}));
    zoom.setDepth(kNaN);
    EXPECT_EQ(zoom, original);

    zoom.setPosition(ZoomPosition::fixed({-1, 2}));
    EXPECT_EQ(zoom.position(), ZoomPosition::fixed({0, 1}));
    zoom.setPosition(ZoomPosition::followCursor());
    EXPECT_TRUE(zoom.position().isFollowCursor());
    zoom.setDepth(7.0);
    EXPECT_EQ(zoom.depth(), 4.0);
    zoom.setDepth(std::nullopt);
    EXPECT_EQ(zoom.depth(), std::nullopt);
}

TEST(ZoomSegmentTest, PlainZoomIsWrittenWithThreeKeys)
{
    const ZoomSegment zoom(zoomId(), {1.5, 4});
    const std::string text = std::string(R"({"id":")") + kZoomId
                             + R"(","sourceRange":[1.5,4],"position":{"followCursor":{}}})";
    EXPECT_EQ(written(zoom), text);
    const ZoomSegment read = readText(zoomSegmentFromJson, text);
    EXPECT_EQ(read, zoom);
    EXPECT_EQ(read.rotation(), ZoomRotation::front());
}

TEST(ZoomSegmentTest, FullZoomRoundTripsThroughItsText)
{
    const ZoomSegment zoom(zoomId(),
                           {1.5, 4},
                           ZoomPosition::fixed({0.25, 0.5}),
                           2.5,
                           ZoomRotation(-12, 18, 3));
    const std::string text = std::string(R"({"id":")") + kZoomId
                             + R"(","sourceRange":[1.5,4],"position":{"fixed":{"_0":[0.25,0.5]}},)"
                               R"("depth":2.5,"rotation":{"x":-12,"y":18,"z":3}})";
    EXPECT_EQ(written(zoom), text);
    test::expectTextRoundTrip(zoomSegmentFromJson, text);
    // Identifiers read in either case and are written upper case.
    Json lower = parseJson(text);
    lower["id"] = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";
    EXPECT_EQ(zoomSegmentFromJson(lower), zoom);
}

std::string zoomWith(std::string_view members)
{
    return std::string(R"({"id":")") + kZoomId + R"(","sourceRange":[0,1],)" + std::string(members)
           + "}";
}

TEST(ZoomSegmentTest, ReaderNormalizesAndForgivesABrokenRotation)
{
    const struct
    {
        const char *members;
        ZoomPosition position;
        std::optional<double> depth;
        ZoomRotation rotation;
    } rows[] = {
        {R"("position":{"followCursor":{}},"rotation":{"x":5})", {}, {}, {}},
        {R"("position":{"followCursor":{}},"rotation":null)", {}, {}, {}},
        {R"("position":{"followCursor":{}},"rotation":[5,0,0])", {}, {}, {}},
        {R"("position":{"followCursor":{}},"rotation":{"x":5,"y":"0","z":0})", {}, {}, {}},
        {R"("position":{"followCursor":{}},"rotation":{"x":5.6,"y":-40,"z":0})",
         {},
         {},
         ZoomRotation(6, -30, 0)},
        {R"("position":{"followCursor":{"x":1}},"depth":null)", {}, {}, {}},
        {R"("position":{"followCursor":{}},"depth":7)", {}, 4.0, {}},
        {R"("position":{"fixed":{"_0":[2,0.5]}})", ZoomPosition::fixed({1, 0.5}), {}, {}},
        {R"("position":{"fixed":{"_0":[0.5,0.5]},"other":{}},"extra":1)",
         ZoomPosition::fixed({0.5, 0.5}),
         {},
         {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.members);
        const ZoomSegment read = readText(zoomSegmentFromJson, zoomWith(row.members));
        EXPECT_EQ(read.position(), row.position);
        EXPECT_EQ(read.depth(), row.depth);
        EXPECT_EQ(read.rotation(), row.rotation);
    }
}

TEST(ZoomSegmentTest, RefusesBrokenZooms)
{
    const std::string oneKey = json::kOneKeyFailure;
    EXPECT_EQ(readFailure(zoomSegmentFromJson, zoomWith(R"("position":{})")), oneKey);
    EXPECT_EQ(readFailure(zoomSegmentFromJson,
                          zoomWith(R"("position":{"fixed":{"_0":[0.5,0.5]},"followCursor":{}})")),
              oneKey);
    const std::string texts[] = {
        zoomWith(R"("position":{"fixed":{}})"),
        zoomWith(R"("position":{"fixed":{"_0":[0.5]}})"),
        zoomWith(R"("position":{"fixed":true})"),
        zoomWith(R"("position":{"followCursor":{}},"depth":"2")"),
        zoomWith(R"("position":null)"),
        zoomWith(R"("depth":2)"),
        R"({"sourceRange":[0,1],"position":{"followCursor":{}}})",
        R"({"id":"not-a-uuid","sourceRange":[0,1],"position":{"followCursor":{}}})",
        R"({"id":"E621E1F8C36C495A93FC0C247A3E6E5F","sourceRange":[0,1],"position":{"followCursor":{}}})",
        std::string(R"({"id":")") + kZoomId
            + R"(","sourceRange":[2,1],"position":{"followCursor":{}}})",
        std::string(R"({"id":")") + kZoomId + R"(","position":{"followCursor":{}}})",
        std::string(R"({"id":")") + kZoomId
            + R"(","sourceRange":[0,1e400],"position":{"followCursor":{}}})",
        std::string(R"({"id":")") + kZoomId
            + R"(","sourceRange":[0,1],"position":{"followCursor":{}},"depth":-1e999})",
    };
    for (const std::string &text : texts) {
        EXPECT_NE(readFailure(zoomSegmentFromJson, text), "<no failure>") << text;
    }
}

TEST(ZoomSegmentTest, MeetsTheSourceAnchoredInterface)
{
    static_assert(SourceAnchored<ZoomSegment>);
    const ZoomSegment zoom(zoomId(), {2, 3});
    EXPECT_EQ(zoom.id(), zoomId());
    EXPECT_EQ(zoom.sourceRange(), (TimeRange{2, 3}));
}

} // namespace
} // namespace kestio
