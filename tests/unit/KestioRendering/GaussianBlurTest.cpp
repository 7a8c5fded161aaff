#include <KestioRendering/GaussianBlur.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace kestio {
namespace {

TEST(GaussianBlur, TapsSpanThreeSigmaAndSumToOne)
{
    struct Case
    {
        double sigma;
        std::size_t count;
    };
    const Case cases[] = {{7.744, 2 * 24 + 1}, {1, 7}, {0.5, 5}, {0, 1}, {NAN, 1}, {-3, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sigma);
        const std::vector<float> taps = gaussianTaps(c.sigma);
        EXPECT_EQ(taps.size(), c.count);
        EXPECT_NEAR(std::accumulate(taps.begin(), taps.end(), 0.0), 1.0, 1e-5);
        for (std::size_t i = 0; i < taps.size() / 2; ++i) {
            EXPECT_FLOAT_EQ(taps[i], taps[taps.size() - 1 - i]);
        }
    }
}

TEST(GaussianBlur, SpreadsAPointSymmetricallyAndKeepsItsSum)
{
    QImage image(81, 81, QImage::Format_Alpha8);
    image.fill(0);
    image.scanLine(40)[40] = 255;
    for (int y = 38; y <= 42; ++y) {
        for (int x = 38; x <= 42; ++x) {
            image.scanLine(y)[x] = 200;
        }
    }
    double before = 0;
    for (int y = 0; y < 81; ++y) {
        for (int x = 0; x < 81; ++x) {
            before += image.constScanLine(y)[x];
        }
    }
    gaussianBlurAlpha(image, 4);
    double after = 0;
    for (int y = 0; y < 81; ++y) {
        for (int x = 0; x < 81; ++x) {
            after += image.constScanLine(y)[x];
        }
    }
    EXPECT_NEAR(after, before, before * 0.01);
    for (int d = 0; d <= 14; ++d) {
        SCOPED_TRACE(d);
        const int v = image.constScanLine(40)[40 + d];
        EXPECT_EQ(image.constScanLine(40)[40 - d], v);
        EXPECT_EQ(image.constScanLine(40 + d)[40], v);
        EXPECT_EQ(image.constScanLine(40 - d)[40], v);
    }
    // Beyond 3 sigma of the square's edge nothing arrives.
    EXPECT_EQ(image.constScanLine(40)[40 + 2 + 13], 0);
    EXPECT_GT(image.constScanLine(40)[40 + 2 + 6], 0);
}

TEST(GaussianBlur, HalfOfAStepSitsOnTheEdge)
{
    QImage image(200, 200, QImage::Format_Alpha8);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            image.scanLine(y)[x] = x < 100 ? 255 : 0;
        }
    }
    gaussianBlurAlpha(image, 10);
    // The edge lies between columns 99 and 100: their mean is half the step.
    const int mean = (image.constScanLine(100)[99] + image.constScanLine(100)[100]);
    EXPECT_NEAR(mean, 255, 3);
    EXPECT_GT(image.constScanLine(100)[60], 250);
    EXPECT_LT(image.constScanLine(100)[140], 5);
}

} // namespace
} // namespace kestio
