#include "DocumentTesting.h"

#include <KestioDomain/SubtitleSegment.h>

#include <gtest/gtest.h>

namespace kestio {
namespace {

using test::kSubtitleId;
using test::readFailure;
using test::readText;
using test::written;

Uuid subtitleId()
{
    return *Uuid::parse(kSubtitleId);
}

TEST(SubtitleSegmentTest, NormalizesText)
{
    const struct
    {
        const char *in;
        const char *out;
    } rows[] = {
        {" Hello \r\n\r\n\r\n\tworld \r", "Hello\n\nworld"},
        {"", ""},
        {"\n\r\n\t \r \t\n", ""},
        {"a\rb", "a\nb"},
        {"a\n\n\n\nb", "a\n\nb"},
        {"a\r\r\nb", "a\n\nb"},
        {"\n\na\nb\n\n", "a\nb"},
        {"a   b", "a   b"},
        {"  x  ", "x"},
        // No-break space, ideographic space, thin space and narrow no-break space at edges.
        {"\u00a0a\u00a0", "a"},
        {"\u3000\u5b57\u5e55\u3000", "\u5b57\u5e55"},
        {"\u2009a\u202f\t", "a"},
        {"a\u00a0b", "a\u00a0b"},
        // Other separators stay inside their line and are not trimmed.
        {"a\u2028b", "a\u2028b"},
        {"\u2028a", "\u2028a"},
        {"a\u2029\u0085\v\fb", "a\u2029\u0085\v\fb"},
        {"a\v", "a\v"},
        // Zero-width space is not a space separator.
        {"\u200ba", "\u200ba"},
        {" \u00e9\u0301 ", "\u00e9\u0301"},
        {"line\n \n\u3000\nline", "line\n\nline"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(SubtitleSegment::normalizedText(row.in), row.out);
    }
}

TEST(SubtitleSegmentTest, KeepsInvalidBytesInsideTheirLine)
{
    EXPECT_EQ(SubtitleSegment::normalizedText(" \xff a \xc2"), "\xff a \xc2");
    // A stray continuation byte is not a space, even where a space's last byte would be.
    EXPECT_EQ(SubtitleSegment::normalizedText("a\x80 "), "a\x80");
}

TEST(SubtitleSegmentTest, ConstructorKeepsTextAndSetTextNormalizes)
{
    SubtitleSegment subtitle(subtitleId(), {1, 2}, "  x  ");
    EXPECT_EQ(subtitle.text(), "  x  ");
    subtitle.setText("  x  ");
    EXPECT_EQ(subtitle.text(), "x");
    EXPECT_EQ(SubtitleSegment(subtitleId(), {1, 2}).text(), "");
}

TEST(SubtitleSegmentTest, ReaderNormalizesAndWriterEscapes)
{
    const std::string prefix =
        std::string(R"({"id":")") + kSubtitleId + R"(","sourceRange":[1,2.5],"text":)";
    const SubtitleSegment read = readText(subtitleSegmentFromJson, prefix + R"(" a \r\n"})");
    EXPECT_EQ(read.text(), "a");
    EXPECT_EQ(written(read), prefix + R"("a"})");

    SubtitleSegment subtitle(subtitleId(), {1, 2.5});
    subtitle.setText("第一行 / “引号”\n\"x\"\\");
    const std::string text = prefix + R"("第一行 \/ “引号”\n\"x\"\\"})";
    EXPECT_EQ(written(subtitle), text);
    test::expectTextRoundTrip(subtitleSegmentFromJson, text);
}

TEST(SubtitleSegmentTest, RefusesBrokenSubtitles)
{
    const std::string id = std::string(R"("id":")") + kSubtitleId + R"(")";
    const std::string texts[] = {
        "{" + id + R"(,"sourceRange":[2,1],"text":"a"})",
        "{" + id + R"(,"sourceRange":[1,2]})",
        "{" + id + R"(,"sourceRange":[1,2],"text":null})",
        "{" + id + R"(,"sourceRange":[1,2],"text":1})",
        "{" + id + R"(,"text":"a"})",
        R"({"sourceRange":[1,2],"text":"a"})",
    };
    for (const std::string &text : texts) {
        EXPECT_NE(readFailure(subtitleSegmentFromJson, text), "<no failure>") << text;
    }
    EXPECT_EQ(readText(subtitleSegmentFromJson,
                       "{" + id + R"(,"sourceRange":[1,1],"text":" ","style":"bold"})")
                  .text(),
              "");
}

TEST(SubtitleSegmentTest, EqualityIsOnIdRangeAndText)
{
    SubtitleSegment a(subtitleId(), {1, 2}, "a");
    EXPECT_EQ(a, SubtitleSegment(subtitleId(), {1, 2}, "a"));
    EXPECT_NE(a, SubtitleSegment(subtitleId(), {1, 2.5}, "a"));
    EXPECT_NE(a, SubtitleSegment(Uuid(), {1, 2}, "a"));
    EXPECT_NE(a, SubtitleSegment(subtitleId(), {1, 2}, "a "));
    static_assert(SourceAnchored<SubtitleSegment>);
}

} // namespace
} // namespace kestio
