#include "DocumentTesting.h"

#include <KestioDomain/BrowserViewportSample.h>

#include <gtest/gtest.h>

#include <limits>

namespace kestio {
namespace {

using test::readFailure;
using test::readText;
using test::written;

TEST(BrowserViewportSampleTest, StoresAnEmptyPageAsNone)
{
    EXPECT_EQ(BrowserViewportSample(1, Rect(0.2, 0.2, 0, 0.5), {}).rect(), std::nullopt);
    EXPECT_EQ(BrowserViewportSample(1, Rect(0.2, 0.2, 0.5, 0), {}).rect(), std::nullopt);
    EXPECT_EQ(BrowserViewportSample(1, Rect::null(), {}).rect(), std::nullopt);
    // A negative size is not empty and is kept as given.
    EXPECT_EQ(BrowserViewportSample(1, Rect(0.5, 0.5, -0.5, 0.5), {}).rect(),
              Rect(0.5, 0.5, -0.5, 0.5));
    EXPECT_EQ(readText(browserViewportSampleFromJson,
                       R"({"time":1,"rect":[[0.2,0.2],[0,0.5]],"chromeRects":[]})")
                  .rect(),
              std::nullopt);
}

TEST(BrowserViewportSampleTest, WritesTheDocumentedForm)
{
    const char *text =
        R"({"time":2.5,"rect":[[0,0.12],[1,0.88]],"chromeRects":[[[0,0],[1,0.12]]]})";
    const BrowserViewportSample sample(2.5, Rect(0, 0.12, 1, 0.88), {Rect(0, 0, 1, 0.12)});
    EXPECT_EQ(written(sample), text);
    EXPECT_EQ(readText(browserViewportSampleFromJson, text), sample);
    EXPECT_EQ(written(BrowserViewportSample(1, std::nullopt, {})),
              R"({"time":1,"chromeRects":[]})");
    test::expectTextRoundTrip(browserViewportSampleFromJson, R"({"time":1,"chromeRects":[]})");
}

TEST(BrowserViewportSampleTest, ReadsNullAndUnknownKeys)
{
    EXPECT_EQ(readText(browserViewportSampleFromJson,
                       R"({"chromeRects":[],"rect":null,"time":3,"page":"x"})"),
              BrowserViewportSample(3, std::nullopt, {}));
}

TEST(BrowserViewportSampleTest, RefusesBrokenSamples)
{
    const char *texts[] = {
        R"({"chromeRects":[]})",
        R"({"time":1})",
        R"({"time":1,"chromeRects":null})",
        R"({"time":1,"chromeRects":{}})",
        R"({"time":1,"rect":[0,0,1,1],"chromeRects":[]})",
        R"({"time":1,"chromeRects":[[[0,0],[1]]]})",
        R"({"time":"1","chromeRects":[]})",
    };
    for (const char *text : texts) {
        EXPECT_NE(readFailure(browserViewportSampleFromJson, text), "<no failure>") << text;
    }
}

TEST(BrowserViewportSampleTest, ComparesRectanglesAsStandardizedAndChromeInOrder)
{
    const Rect a(0, 0, 1, 0.1);
    const Rect b(0, 0.9, 1, 0.1);
    EXPECT_NE(BrowserViewportSample(1, std::nullopt, {a, b}),
              BrowserViewportSample(1, std::nullopt, {b, a}));
    EXPECT_NE(BrowserViewportSample(1, std::nullopt, {a}),
              BrowserViewportSample(1, std::nullopt, {a, a}));
    EXPECT_EQ(BrowserViewportSample(1, Rect(1, 1, -1, -1), {Rect(0.5, 0, -0.5, 1)}),
              BrowserViewportSample(1, Rect(0, 0, 1, 1), {Rect(0, 0, 0.5, 1)}));
    EXPECT_NE(BrowserViewportSample(1, Rect(0, 0, 1, 1), {}),
              BrowserViewportSample(1, std::nullopt, {}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const BrowserViewportSample notANumber(nan, std::nullopt, {});
    EXPECT_NE(notANumber, notANumber);
    EXPECT_TRUE(rectsEqualStandardized(Rect::null(), Rect::null()));
    EXPECT_FALSE(rectsEqualStandardized(Rect::null(), Rect(0, 0, 0, 0)));
}

} // namespace
} // namespace kestio
