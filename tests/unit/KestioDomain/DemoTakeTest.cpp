#include "DocumentTesting.h"

#include <KestioDomain/DemoTake.h>

#include <gtest/gtest.h>

namespace kestio {
namespace {

using test::readFailure;
using test::readText;
using test::written;

constexpr const char *kEmptyEvidence =
    R"({"cues":[],"interactions":[],"wasInterrupted":false,"browserViewports":[],)"
    R"("browserOnDisplay":false})";

TakeEvidence sampleEvidence()
{
    TakeEvidence evidence;
    evidence.cues = {{1.5, "⌘C"}, {2, "Return/Enter"}};
    evidence.interactions = {
        InteractionSample(0.5, {0.25, 0.5}, InteractionKind::Move, DemoCursorShape::Arrow),
        InteractionSample(1,
                          {0.25, 0.5},
                          InteractionKind::Selection,
                          DemoCursorShape::IBeam,
                          Rect(0.125, 0.25, 0.375, 0.5)),
    };
    evidence.wasInterrupted = true;
    evidence.browserViewports = {
        BrowserViewportSample(0, Rect(0, 0.12, 1, 0.88), {Rect(0, 0, 1, 0.12)})};
    evidence.browserOnDisplay = true;
    return evidence;
}

TEST(TakeEvidenceTest, EmptyEvidenceIsWrittenWithAllFiveKeys)
{
    EXPECT_EQ(written(TakeEvidence()), kEmptyEvidence);
    EXPECT_EQ(readText(takeEvidenceFromJson, kEmptyEvidence), TakeEvidence());
}

TEST(TakeEvidenceTest, FullEvidenceRoundTripsThroughItsText)
{
    const char *text =
        R"({"cues":[{"time":1.5,"label":"⌘C"},{"time":2,"label":"Return\/Enter"}],)"
        R"("interactions":[{"time":0.5,"point":[0.25,0.5],"kind":{"move":{}},"cursor":"arrow"},)"
        R"({"time":1,"point":[0.25,0.5],"kind":{"selection":{}},"cursor":"iBeam",)"
        R"("region":[[0.125,0.25],[0.375,0.5]]}],"wasInterrupted":true,)"
        R"("browserViewports":[{"time":0,"rect":[[0,0.12],[1,0.88]],"chromeRects":[[[0,0],[1,0.12]]]}],)"
        R"("browserOnDisplay":true})";
    EXPECT_EQ(written(sampleEvidence()), text);
    EXPECT_EQ(readText(takeEvidenceFromJson, text), sampleEvidence());
}

TEST(TakeEvidenceTest, RequiresEveryKeyAndIgnoresOthers)
{
    for (const char *key :
         {"cues", "interactions", "wasInterrupted", "browserViewports", "browserOnDisplay"}) {
        SCOPED_TRACE(key);
        Json json = parseJson(kEmptyEvidence);
        json.erase(key);
        EXPECT_THROW(takeEvidenceFromJson(json), JsonError);
        json[key] = "wrong";
        EXPECT_THROW(takeEvidenceFromJson(json), JsonError);
    }
    Json extra = parseJson(kEmptyEvidence);
    extra["recordedBy"] = "someone";
    EXPECT_EQ(takeEvidenceFromJson(extra), TakeEvidence());
}

TEST(TakeEvidenceTest, OneBrokenElementFailsTheWholeEvidence)
{
    Json json = parseJson(kEmptyEvidence);
    json["interactions"] =
        parseJson(R"([{"time":1,"point":[0,0],"kind":{"tap":{}},"cursor":"arrow"}])");
    EXPECT_EQ(readFailure(takeEvidenceFromJson, writeJson(json)), json::kOneKeyFailure);
}

TEST(KeyCueTest, RequiresTimeAndLabel)
{
    EXPECT_EQ(readText(keyCueFromJson, R"({"label":"A","time":3,"x":0})"), (KeyCue{3, "A"}));
    EXPECT_NE(readFailure(keyCueFromJson, R"({"time":3})"), "<no failure>");
    EXPECT_NE(readFailure(keyCueFromJson, R"({"label":"A"})"), "<no failure>");
    EXPECT_NE(readFailure(keyCueFromJson, R"({"time":3,"label":4})"), "<no failure>");
}

TEST(DemoTakeTest, EvidenceAndTakeConvertBothWays)
{
    const TakeEvidence evidence = sampleEvidence();
    const DemoTake take("/tmp/take/movie.mp4",
                        12.5,
                        evidence.cues,
                        evidence.wasInterrupted,
                        evidence.interactions,
                        evidence.browserViewports,
                        evidence.browserOnDisplay);
    EXPECT_EQ(take.evidence(), evidence);

    const DemoTake rebuilt(take.url, take.duration, take.evidence());
    EXPECT_EQ(rebuilt.url, take.url);
    EXPECT_EQ(rebuilt.duration, take.duration);
    EXPECT_EQ(rebuilt.cues, take.cues);
    EXPECT_EQ(rebuilt.interactions, take.interactions);
    EXPECT_EQ(rebuilt.wasInterrupted, take.wasInterrupted);
    EXPECT_EQ(rebuilt.browserViewports, take.browserViewports);
    EXPECT_EQ(rebuilt.browserOnDisplay, take.browserOnDisplay);
}

TEST(DemoTakeTest, HasBrowserViewportOnlyWhenASampleFoundAPage)
{
    DemoTake take;
    EXPECT_FALSE(take.hasBrowserViewport());
    take.browserViewports = {BrowserViewportSample(0, std::nullopt, {Rect(0, 0, 1, 0.1)}),
                             BrowserViewportSample(1, Rect(0, 0, 0, 1), {})};
    EXPECT_FALSE(take.hasBrowserViewport());
    take.browserViewports.push_back(BrowserViewportSample(2, Rect(0, 0.1, 1, 0.9), {}));
    EXPECT_TRUE(take.hasBrowserViewport());
}

} // namespace
} // namespace kestio
