#include "DocumentTesting.h"

#include <KestioDomain/EditDecisions.h>

#include <gtest/gtest.h>

#include <limits>

namespace kestio {
namespace {

using test::kSubtitleId;
using test::kZoomId;
using test::readFailure;
using test::readText;
using test::written;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

constexpr const char *kAppearance =
    R"({"background":{"original":{}},"hidesBrowserChrome":true,"cursor":"outlined",)"
    R"("showClickRipples":true,"focusActions":true,"showKeys":true,"clickSound":"off",)"
    R"("typingSound":"off"})";

std::string standardText()
{
    return std::string(R"({"appearance":)") + kAppearance
           + R"(,"zoomScale":1.8,"zoomSegments":[],"subtitles":[],"deletions":[],"originalAudio":1})";
}

EditDecisions fullDecisions()
{
    EditDecisions decisions = EditDecisions::initial(false);
    decisions.appearance.clickSound = ClickSound::Crisp;
    decisions.zoomScale = 2.5;
    decisions.speedSections =
        std::vector<SpeedSection>{{0, PlaybackSpeed::Normal}, {12.5, PlaybackSpeed::Double}};
    decisions.zoomSegments = {ZoomSegment(*Uuid::parse(kZoomId),
                                          {1, 3.25},
                                          ZoomPosition::fixed({0.25, 0.75}),
                                          3.0,
                                          ZoomRotation(0, -18, 0))};
    SubtitleSegment subtitle(*Uuid::parse(kSubtitleId), {2, 4});
    subtitle.setText("你好\n世界");
    decisions.subtitles = {subtitle};
    decisions.deletions = {{5, 6.5}, {0.5, 1}};
    decisions.musicFile = "A1B2/track.m4a";
    decisions.originalAudio = 0.25;
    return decisions;
}

std::string fullText()
{
    return std::string(R"({"appearance":{"background":{"gradient":{)")
           + R"("_0":{"red":0.12,"green":0.04,"blue":0.34},"_1":{"red":0.58,"green":0.2,"blue":0.84}}},)"
             R"("hidesBrowserChrome":true,"cursor":"outlined","showClickRipples":true,)"
             R"("focusActions":true,"showKeys":false,"clickSound":"crisp","typingSound":"off"},)"
             R"("zoomScale":2.5,"speedSections":[{"sourceStart":0,"speed":1},{"sourceStart":12.5,"speed":2}],)"
             R"("zoomSegments":[{"id":")"
           + kZoomId
           + R"(","sourceRange":[1,3.25],"position":{"fixed":{"_0":[0.25,0.75]}},"depth":3,)"
             R"("rotation":{"x":0,"y":-18,"z":0}}],"subtitles":[{"id":")"
           + kSubtitleId
           + R"(","sourceRange":[2,4],"text":"你好\n世界"}],"deletions":[[5,6.5],[0.5,1]],)"
             R"("musicFile":"A1B2\/track.m4a","originalAudio":0.25})";
}

TEST(EditDecisionsTest, StandardWritesExactlyItsKeys)
{
    EXPECT_EQ(written(EditDecisions::standard()), standardText());
    EXPECT_EQ(readText(editDecisionsFromJson, standardText()), EditDecisions::standard());
    EXPECT_EQ(EditDecisions(), EditDecisions::standard());
    EXPECT_EQ(EditDecisions::standard().zoomScale, 1.8);
    EXPECT_EQ(EditDecisions::standard().originalAudio, 1);
}

TEST(EditDecisionsTest, FullDecisionsRoundTripThroughTheirText)
{
    EXPECT_EQ(written(fullDecisions()), fullText());
    EXPECT_EQ(readText(editDecisionsFromJson, fullText()), fullDecisions());
    test::expectTextRoundTrip(editDecisionsFromJson, fullText());
}

TEST(EditDecisionsTest, SortedFormForTheRevisionIsStable)
{
    const std::string sorted = writeJson(toJson(fullDecisions()), JsonKeyOrder::Sorted);
    EXPECT_EQ(writeJson(toJson(EditDecisions::standard()), JsonKeyOrder::Sorted),
              R"({"appearance":{"background":{"original":{}},"clickSound":"off",)"
              R"("cursor":"outlined","focusActions":true,"hidesBrowserChrome":true,)"
              R"("showClickRipples":true,"showKeys":true,"typingSound":"off"},"deletions":[],)"
              R"("originalAudio":1,"subtitles":[],"zoomScale":1.8,"zoomSegments":[]})");
    EXPECT_NE(sorted.find(R"("deletions":[[5,6.5],[0.5,1]],"musicFile":"A1B2\/track.m4a",)"
                          R"("originalAudio":0.25,"speedSections":)"),
              std::string::npos);
    const EditDecisions reread = editDecisionsFromJson(parseJson(sorted));
    EXPECT_EQ(writeJson(toJson(reread), JsonKeyOrder::Sorted), sorted);
}

TEST(EditDecisionsTest, InitialDiffersFromStandardOnlyInBackgroundAndKeys)
{
    EditDecisions expected = EditDecisions::standard();
    expected.appearance.background = MovieBackground::purple();
    expected.appearance.showKeys = true;
    EXPECT_EQ(EditDecisions::initial(true), expected);
    expected.appearance.showKeys = false;
    EXPECT_EQ(EditDecisions::initial(false), expected);
}

TEST(EditDecisionsTest, ClampsTheOriginalAudioLevel)
{
    const struct
    {
        double in;
        double out;
    } rows[] = {{0.5, 0.5}, {1.7, 1}, {-0.2, 0}, {0, 0}, {1, 1}, {kInf, 1}, {-kInf, 1}, {kNaN, 1}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(EditDecisions::clampedAudio(row.in), row.out);
        const EditDecisions
            made(MovieAppearance(), 1.8, {}, {}, {}, std::nullopt, std::nullopt, row.in);
        EXPECT_EQ(made.originalAudio, row.out);
    }
}

TEST(EditDecisionsTest, ReaderClampsAudioAndDefaultsItToOne)
{
    const struct
    {
        const char *member;
        double level;
    } rows[] = {{"", 1},
                {R"(,"originalAudio":null)", 1},
                {R"(,"originalAudio":1.7)", 1},
                {R"(,"originalAudio":-0.2)", 0},
                {R"(,"originalAudio":0.3)", 0.3}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.member);
        const std::string text = std::string(R"({"appearance":)") + kAppearance
                                 + R"(,"zoomScale":9,"zoomSegments":[],"subtitles":[],)"
                                   R"("deletions":[])"
                                 + row.member + "}";
        const EditDecisions read = readText(editDecisionsFromJson, text);
        EXPECT_EQ(read.originalAudio, row.level);
        EXPECT_EQ(read.zoomScale, 9);
    }
}

TEST(EditDecisionsTest, OptionalMembersKeepAbsentApartFromEmpty)
{
    Json json = parseJson(standardText());
    EXPECT_EQ(editDecisionsFromJson(json).speedSections, std::nullopt);
    json["speedSections"] = nullptr;
    json["musicFile"] = nullptr;
    const EditDecisions nulls = editDecisionsFromJson(json);
    EXPECT_EQ(nulls.speedSections, std::nullopt);
    EXPECT_EQ(nulls.musicFile, std::nullopt);
    EXPECT_EQ(written(nulls), standardText());

    json["speedSections"] = Json::array();
    const EditDecisions empty = editDecisionsFromJson(json);
    ASSERT_TRUE(empty.speedSections.has_value());
    EXPECT_TRUE(empty.speedSections->empty());
    EXPECT_NE(empty, EditDecisions::standard());
    EXPECT_EQ(written(empty),
              std::string(R"({"appearance":)") + kAppearance
                  + R"(,"zoomScale":1.8,"speedSections":[],"zoomSegments":[],"subtitles":[],)"
                    R"("deletions":[],"originalAudio":1})");
}

TEST(EditDecisionsTest, DeletionsAreTakenAsRead)
{
    Json json = parseJson(standardText());
    json["deletions"] = parseJson("[[4,5],[1,2],[1.5,3],[2,2]]");
    EXPECT_EQ(editDecisionsFromJson(json).deletions,
              (std::vector<TimeRange>{{4, 5}, {1, 2}, {1.5, 3}, {2, 2}}));
}

TEST(EditDecisionsTest, RefusesBrokenDocuments)
{
    const struct
    {
        const char *key;
        Json value;
    } rows[] = {
        {"appearance", nullptr},
        {"appearance", Json::object()},
        {"zoomScale", nullptr},
        {"zoomScale", "1.8"},
        {"zoomSegments", nullptr},
        {"zoomSegments", Json::object()},
        {"subtitles", nullptr},
        {"deletions", nullptr},
        {"deletions", parseJson("[[2,1]]")},
        {"deletions", parseJson("[[1]]")},
        {"musicFile", 3},
        {"speedSections", parseJson(R"([{"sourceStart":1,"speed":2.5}])")},
        {"speedSections", Json::object()},
        {"originalAudio", "1"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.key << " " << row.value.dump());
        Json json = parseJson(standardText());
        if (row.value.is_null()) {
            json.erase(row.key);
        } else {
            json[row.key] = row.value;
        }
        EXPECT_THROW(editDecisionsFromJson(json), JsonError);
    }
    EXPECT_NE(readFailure(editDecisionsFromJson, "[]"), "<no failure>");
    // A number beyond double range cannot become an infinite zoom scale.
    std::string huge = standardText();
    huge.replace(huge.find("1.8"), 3, "1e400");
    EXPECT_NE(readFailure(editDecisionsFromJson, huge), "<no failure>");
}

TEST(EditDecisionsTest, ReportsTheFirstBadMemberInReadingOrder)
{
    // zoomSegments is read before speedSections, whatever the order in the text.
    const std::string text =
        std::string(R"({"speedSections":[{"sourceStart":1,"speed":2.5}],"appearance":)")
        + kAppearance
        + R"(,"zoomScale":1,"zoomSegments":[{"id":"x"}],"subtitles":[],"deletions":[]})";
    const std::string idFailure = readFailure(zoomSegmentFromJson, R"({"id":"x"})");
    EXPECT_EQ(readFailure(editDecisionsFromJson, text), idFailure);
}

TEST(EditDecisionsTest, NotANumberMakesDecisionsUnequalToThemselves)
{
    EditDecisions decisions;
    decisions.zoomScale = kNaN;
    EXPECT_NE(decisions, decisions);
    // Non-finite numbers cannot be written as JSON: the write fails rather than emitting null.
    EXPECT_THROW(writeJson(toJson(decisions)), JsonError);
}

} // namespace
} // namespace kestio
