#include <KestioDomain/SourceEditBatch.h>

#include <gtest/gtest.h>

#include <string>

namespace kestio {
namespace {

EditDecisions existing()
{
    EditDecisions decisions = EditDecisions::standard();
    decisions.deletions = {{8, 9}};
    decisions.zoomSegments = {ZoomSegment(Uuid::random(), {2, 4})};
    decisions.subtitles = {SubtitleSegment(Uuid::random(), {5, 6}, "old")};
    decisions.musicFile = "song.m4a";
    return decisions;
}

EditDecisions apply(const std::string &text, const EditDecisions &decisions = existing())
{
    return SourceEditBatch::fromJsonText(text).applying(decisions, 10);
}

std::string failureOf(const std::string &text)
{
    try {
        apply(text);
    } catch (const SourceEditBatch::Invalid &invalid) {
        return invalid.reason();
    }
    return "(applied)";
}

std::string readFailureOf(const std::string &text)
{
    try {
        SourceEditBatch::fromJsonText(text);
    } catch (const JsonError &error) {
        return error.description();
    }
    return "(read)";
}

TEST(SourceEditBatchTest, FailureTextsAreVerbatim)
{
    struct Case
    {
        const char *name;
        std::string operations;
        std::string expected;
    };
    const Case cases[] = {
        {"no operations", "", "剪辑清单至少需要一个操作。"},
        {"from equals to",
         R"({"type":"cut","from":1,"to":1})",
         "第 1 个剪辑操作 的源时间区间无效。"},
        {"negative from",
         R"({"type":"cut","from":-1,"to":1})",
         "第 1 个剪辑操作 的源时间区间无效。"},
        {"to beyond the take",
         R"({"type":"cut","from":1,"to":10.5})",
         "第 1 个剪辑操作 的源时间区间无效。"},
        {"scale below 1",
         R"({"type":"zoom","from":5,"to":6,"position":"cursor","scale":0.99})",
         "第 1 个剪辑操作 需要缩放位置，倍率须在 1 至 4 之间。"},
        {"scale above 4",
         R"({"type":"zoom","from":5,"to":6,"position":"cursor","scale":4.01})",
         "第 1 个剪辑操作 需要缩放位置，倍率须在 1 至 4 之间。"},
        {"scale is checked before overlap",
         R"({"type":"zoom","from":3,"to":5,"position":"cursor","scale":5})",
         "第 1 个剪辑操作 需要缩放位置，倍率须在 1 至 4 之间。"},
        {"overlaps a stored zoom",
         R"({"type":"zoom","from":3,"to":5,"position":"cursor"})",
         "第 1 个剪辑操作 与另一个缩放区间重叠。"},
        {"fixed without y",
         R"({"type":"zoom","from":5,"to":6,"position":"fixed","x":0.5})",
         "第 1 个剪辑操作 的固定位置需要 0 至 1 之间的 x、y 坐标。"},
        {"fixed with y null",
         R"({"type":"zoom","from":5,"to":6,"position":"fixed","x":0.5,"y":null})",
         "第 1 个剪辑操作 的固定位置需要 0 至 1 之间的 x、y 坐标。"},
        {"fixed outside the frame",
         R"({"type":"zoom","from":5,"to":6,"position":"fixed","x":1.5,"y":0})",
         "第 1 个剪辑操作 的固定位置需要 0 至 1 之间的 x、y 坐标。"},
        {"blank subtitle",
         R"({"type":"subtitle","from":1,"to":2,"text":" \r\n\t \n "})",
         "第 1 个剪辑操作 的字幕文字不能为空。"},
        {"line separator alone",
         "{\"type\":\"subtitle\",\"from\":1,\"to\":2,\"text\":\"\u2028\"}",
         "第 1 个剪辑操作 的字幕文字不能为空。"},
        {"separators and next line",
         "{\"type\":\"subtitle\",\"from\":1,\"to\":2,\"text\":\"\\u000b\u2029\\u0085\u3000\\f\"}",
         "第 1 个剪辑操作 的字幕文字不能为空。"},
        {"subtitle overlap",
         R"({"type":"subtitle","from":5.5,"to":7,"text":"x"})",
         "第 1 个剪辑操作 与另一条字幕的源时间区间重叠。"},
        {"two zooms of one batch",
         R"({"type":"zoom","from":5,"to":7,"position":"cursor"},)"
         R"({"type":"zoom","from":6,"to":8,"position":"cursor"})",
         "第 2 个剪辑操作 与另一个缩放区间重叠。"},
        {"the tenth operation",
         R"({"type":"cut","from":0,"to":1},{"type":"cut","from":0,"to":1},)"
         R"({"type":"cut","from":0,"to":1},{"type":"cut","from":0,"to":1},)"
         R"({"type":"cut","from":0,"to":1},{"type":"cut","from":0,"to":1},)"
         R"({"type":"cut","from":0,"to":1},{"type":"cut","from":0,"to":1},)"
         R"({"type":"cut","from":0,"to":1},{"type":"cut","from":2,"to":1})",
         "第 10 个剪辑操作 的源时间区间无效。"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf("{\"operations\":[" + c.operations + "]}"), c.expected);
    }
}

TEST(SourceEditBatchTest, ReadFailures)
{
    struct Case
    {
        const char *name;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"extra key in a cut",
         R"({"operations":[{"type":"cut","from":0,"to":1,"note":1}]})",
         "剪辑操作包含无效字段：note"},
        {"x on a cursor zoom",
         R"({"operations":[{"type":"zoom","from":0,"to":1,"position":"cursor","x":0.5}]})",
         "剪辑操作包含无效字段：x"},
        {"null x on a cursor zoom is still a key",
         R"({"operations":[{"type":"zoom","from":0,"to":1,"position":"cursor","x":null}]})",
         "剪辑操作包含无效字段：x"},
        {"text on a zoom",
         R"({"operations":[{"type":"zoom","from":0,"to":1,"position":"cursor","text":"a"}]})",
         "剪辑操作包含无效字段：text"},
        {"position on a subtitle",
         R"({"operations":[{"type":"subtitle","from":0,"to":1,"text":"a","position":"fixed"}]})",
         "剪辑操作包含无效字段：position"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readFailureOf(c.text), c.expected);
    }

    // Shapes that are no batch at all fail to read, whatever the text.
    const char *malformed[] = {
        R"([])",
        R"({})",
        R"({"operations":{}})",
        R"({"operations":[1]})",
        R"({"operations":[{"from":0,"to":1}]})",
        R"({"operations":[{"type":"trim","from":0,"to":1}]})",
        R"({"operations":[{"type":"cut","from":"0","to":1}]})",
        R"({"operations":[{"type":"cut","to":1}]})",
        R"({"operations":[{"type":"zoom","from":0,"to":1}]})",
        R"({"operations":[{"type":"zoom","from":0,"to":1,"position":"center"}]})",
        R"({"operations":[{"type":"subtitle","from":0,"to":1}]})",
        R"({"operations":[{"type":"subtitle","from":0,"to":1,"text":3}]})",
        // A wrong type of "x" fails before the key check.
        R"({"operations":[{"type":"zoom","from":0,"to":1,"position":"cursor","x":"a"}]})",
        R"({"operations":[{"type":"cut","from":0,"to":1e400}]})",
    };
    for (const char *text : malformed) {
        SCOPED_TRACE(text);
        const std::string failure = readFailureOf(text);
        EXPECT_NE(failure, "(read)");
        EXPECT_EQ(failure.find("剪辑操作包含无效字段"), std::string::npos);
    }
}

TEST(SourceEditBatchTest, AcceptedOperations)
{
    const EditDecisions before = existing();
    const EditDecisions after =
        apply(R"({"ignored":true,"operations":[)"
              R"({"type":"cut","from":0,"to":10},)"
              R"({"type":"zoom","from":4,"to":5,"position":"cursor","scale":1},)"
              R"({"type":"zoom","from":1,"to":2,"position":"fixed","x":1,"y":0,"scale":4},)"
              R"({"type":"zoom","from":6,"to":7,"position":"cursor"},)"
              R"({"type":"subtitle","from":0.5,"to":1.5,"text":" Hello \r\n\r\n\r\n\tworld "}]})",
              before);
    EXPECT_EQ(after.deletions, (std::vector<TimeRange>{{0, 10}}));
    ASSERT_EQ(after.zoomSegments.size(), 4u);
    EXPECT_EQ(after.zoomSegments[0].sourceRange(), (TimeRange{1, 2}));
    EXPECT_EQ(after.zoomSegments[0].position(), ZoomPosition::fixed({1, 0}));
    EXPECT_EQ(after.zoomSegments[0].depth(), 4);
    EXPECT_EQ(after.zoomSegments[1], before.zoomSegments[0]);
    EXPECT_EQ(after.zoomSegments[2].sourceRange(), (TimeRange{4, 5}));
    EXPECT_EQ(after.zoomSegments[2].depth(), 1);
    EXPECT_EQ(after.zoomSegments[3].depth(), std::nullopt);
    EXPECT_EQ(after.zoomSegments[3].position(), ZoomPosition::followCursor());
    EXPECT_EQ(after.zoomSegments[3].rotation(), ZoomRotation::front());
    ASSERT_EQ(after.subtitles.size(), 2u);
    EXPECT_EQ(after.subtitles[0].text(), "Hello\n\nworld");
    EXPECT_EQ(after.subtitles[1], before.subtitles[0]);
    // Everything else is carried over.
    EXPECT_EQ(after.musicFile, before.musicFile);
    EXPECT_EQ(after.appearance, before.appearance);
    EXPECT_EQ(after.zoomScale, before.zoomScale);
    EXPECT_EQ(after.originalAudio, before.originalAudio);
    EXPECT_EQ(after.speedSections, before.speedSections);
}

TEST(SourceEditBatchTest, CutsMergeAndLeaveItemsInPlace)
{
    const EditDecisions after =
        apply(R"({"operations":[{"type":"cut","from":8.5,"to":9.5},)"
              R"({"type":"cut","from":1,"to":3},{"type":"cut","from":3,"to":3.5}]})");
    EXPECT_EQ(after.deletions, (std::vector<TimeRange>{{1, 3.5}, {8, 9.5}}));
    ASSERT_EQ(after.zoomSegments.size(), 1u);
    EXPECT_EQ(after.zoomSegments[0].sourceRange(), (TimeRange{2, 4}));
}

TEST(SourceEditBatchTest, ListsWithoutAdditionsKeepTheirOrder)
{
    EditDecisions unsorted = EditDecisions::standard();
    unsorted.deletions = {{5, 6}, {1, 2}, {1.5, 1.75}};
    unsorted.zoomSegments = {ZoomSegment(Uuid::random(), {6, 7}),
                             ZoomSegment(Uuid::random(), {1, 2})};
    const EditDecisions after =
        apply(R"({"operations":[{"type":"subtitle","from":3,"to":4,"text":"a"}]})", unsorted);
    EXPECT_EQ(after.deletions, unsorted.deletions);
    EXPECT_EQ(after.zoomSegments, unsorted.zoomSegments);

    const EditDecisions withZoom =
        apply(R"({"operations":[{"type":"zoom","from":3,"to":4,"position":"cursor"}]})", unsorted);
    ASSERT_EQ(withZoom.zoomSegments.size(), 3u);
    EXPECT_EQ(withZoom.zoomSegments[0], unsorted.zoomSegments[1]);
    EXPECT_EQ(withZoom.zoomSegments[2], unsorted.zoomSegments[0]);
    EXPECT_EQ(withZoom.deletions, unsorted.deletions);
}

TEST(SourceEditBatchTest, TouchingAndEmptyRangesDoNotOverlap)
{
    const EditDecisions after =
        apply(R"({"operations":[{"type":"zoom","from":4,"to":5,"position":"cursor"},)"
              R"({"type":"zoom","from":1,"to":2,"position":"cursor"},)"
              R"({"type":"subtitle","from":6,"to":7,"text":"b"}]})");
    EXPECT_EQ(after.zoomSegments.size(), 3u);
    EXPECT_EQ(after.subtitles.size(), 2u);

    EditDecisions emptyItem = EditDecisions::standard();
    emptyItem.zoomSegments = {ZoomSegment(Uuid::random(), {3, 3})};
    EXPECT_EQ(
        apply(R"({"operations":[{"type":"zoom","from":2,"to":4,"position":"cursor"}]})", emptyItem)
            .zoomSegments.size(),
        2u);
}

TEST(SourceEditBatchTest, AllOrNothing)
{
    const EditDecisions before = existing();
    const SourceEditBatch batch =
        SourceEditBatch::fromJsonText(R"({"operations":[{"type":"cut","from":0,"to":1},)"
                                      R"({"type":"zoom","from":6,"to":7,"position":"cursor"},)"
                                      R"({"type":"subtitle","from":1,"to":2,"text":"  "}]})");
    EXPECT_EQ(batch.operations().size(), 3u);
    try {
        batch.applying(before, 10);
        FAIL() << "applied";
    } catch (const SourceEditBatch::Invalid &invalid) {
        EXPECT_EQ(invalid.reason(), "第 3 个剪辑操作 的字幕文字不能为空。");
        EXPECT_STREQ(invalid.what(), "第 3 个剪辑操作 的字幕文字不能为空。");
    }
    EXPECT_EQ(before.deletions, existing().deletions);
    EXPECT_EQ(before.zoomSegments.size(), 1u);
}

TEST(SourceEditBatchTest, OperationsReadAsGiven)
{
    const SourceEditBatch batch = SourceEditBatch::fromJsonText(
        R"({"operations":[{"to":2,"from":1,"type":"subtitle","text":"  a  "},)"
        R"({"type":"zoom","from":1,"to":2,"position":"fixed","x":0.25,"y":0.75,"scale":null}]})");
    ASSERT_EQ(batch.operations().size(), 2u);
    EXPECT_EQ(batch.operations()[0],
              (SourceEditBatch::Operation{1, 2, SourceEditBatch::Subtitle{"  a  "}}));
    EXPECT_EQ(batch.operations()[1],
              (SourceEditBatch::Operation{
                  1,
                  2,
                  SourceEditBatch::Zoom{SourceEditBatch::Position::Fixed, 0.25, 0.75, {}}}));
}

} // namespace
} // namespace kestio
