#include "PixelProbe.h"

#include <KestioRendering/CountLimitedCache.h>
#include <KestioRendering/KeycapStrip.h>
#include <KestioRendering/OverlayFont.h>
#include <KestioRendering/OverlayMetrics.h>
#include <KestioRendering/SubtitleCard.h>
#include <KestioRendering/SubtitleOverlay.h>

#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Readable failures for lists of lines.
void PrintTo(const QString &text, std::ostream *os);
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace kestio {
namespace {

// Every character is 10 pixels wide, CJK ones 19.5 (rounded up to 20 when breaking).
TextMeasure fixedMeasure()
{
    TextMeasure measure;
    measure.width = [](const QString &run) {
        double w = 0;
        for (QChar c : run) {
            w += c.unicode() >= 0x2E80 ? 19.5 : 10;
        }
        return w;
    };
    measure.ascent = 16;
    measure.descent = 4;
    measure.lineHeight = 24;
    return measure;
}

TEST(OverlayMetrics, SizesForTwoFrames)
{
    const OverlayMetrics big = OverlayMetrics::forSize(1920, 1080);
    EXPECT_DOUBLE_EQ(big.margin, 37.8);
    EXPECT_DOUBLE_EQ(big.fontSize, 41.04);
    EXPECT_NEAR(big.spacing, 7.3872, 1e-12);
    EXPECT_DOUBLE_EQ(big.badgeHeight, 67);
    EXPECT_DOUBLE_EQ(big.maxWidth, 1612.8);
    EXPECT_EQ(OverlayMetrics::forSize(200, 100), (OverlayMetrics{4, 9, 2, 15, 168}));
}

TEST(SubtitleCard, LineBreaks)
{
    struct Case
    {
        const char *name;
        QString text;
        double maxWidth;
        std::vector<QString> lines;
    };
    const Case cases[] = {
        {"fits", QStringLiteral("hello world"), 200, {QStringLiteral("hello world")}},
        {"soft break drops the space",
         QStringLiteral("hello world again"),
         120,
         {QStringLiteral("hello world"), QStringLiteral("again")}},
        {"spaces after a soft break are skipped",
         QStringLiteral("aaaa    bbbb"),
         60,
         {QStringLiteral("aaaa"), QStringLiteral("bbbb")}},
        {"hard break without a space",
         QStringLiteral("abcdefghij"),
         45,
         {QStringLiteral("abcd"), QStringLiteral("efgh"), QStringLiteral("ij")}},
        {"CJK breaks between characters",
         QString::fromUtf8("你好世界再见"),
         65,
         {QString::fromUtf8("你好世"), QString::fromUtf8("界再见")}},
        {"an over-wide character stands alone",
         QString::fromUtf8("a你b"),
         15,
         {QStringLiteral("a"), QString::fromUtf8("你"), QStringLiteral("b")}},
        {"empty paragraphs are kept",
         QStringLiteral("one\n\nthree"),
         200,
         {QStringLiteral("one"), QString(), QStringLiteral("three")}},
        {"a leading space is no soft break",
         QStringLiteral(" abcdef"),
         45,
         {QStringLiteral(" abc"), QStringLiteral("def")}},
        {"combining marks stay with their letter",
         QString::fromUtf8("e\u0301e\u0301e\u0301"),
         45,
         {QString::fromUtf8("e\u0301e\u0301"), QString::fromUtf8("e\u0301")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SubtitleCard::lineBreaks(c.text, fixedMeasure(), c.maxWidth), c.lines);
    }
}

TEST(SubtitleCard, CardSizeFollowsTheTextBlock)
{
    OverlayMetrics metrics;
    metrics.fontSize = 20;
    metrics.maxWidth = 1000;
    TextMeasure measure = fixedMeasure();
    // 20 characters of 10 pixels on one 24-pixel line: a 200 x 24 text block.
    const auto card = SubtitleCard::layout(QString(20, u'x'), metrics, measure);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->cardSize, QSize(225, 38));

    const auto three = SubtitleCard::layout(QStringLiteral("ab\n\ncd"), metrics, measure);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->lines.size(), 3u);
    EXPECT_DOUBLE_EQ(three->textHeight, 72);

    EXPECT_FALSE(SubtitleCard::layout(QString(), metrics, measure));
    EXPECT_FALSE(SubtitleCard::layout(QStringLiteral("\n"), metrics, measure));
}

TEST(SubtitleOverlay, OnlyTheLatestStartedCueIsConsidered)
{
    const SubtitleOverlay overlay({{{2, 2.5}, "second"}, {{1, 3}, "first"}, {{4, 5}, ""}});
    struct Case
    {
        double time;
        const char *text;
    };
    const Case cases[] = {{0.5, nullptr},
                          {1, "first"},
                          {1.5, "first"},
                          {2, "second"},
                          {2.2, "second"},
                          {2.5, nullptr},
                          {2.7, nullptr},
                          {3, nullptr},
                          {4.5, nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.time);
        const std::string *text = overlay.text(c.time);
        if (c.text == nullptr) {
            EXPECT_EQ(text, nullptr);
        } else {
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(*text, c.text);
        }
    }
    EXPECT_EQ(overlay.cues().size(), 2u);
}

QImage blank(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

TEST(SubtitleOverlay, CardIsCentredAboveTheKeyCaptionRow)
{
    const SubtitleOverlay overlay({{{0, 10}, "Hello"}});
    const QSize size(1280, 720);
    const OverlayMetrics metrics = OverlayMetrics::forSize(1280, 720);
    QImage frame = blank(size);
    {
        QPainter painter(&frame);
        overlay.composite(painter, 1, size, metrics);
    }
    const QRect card = test::opaqueBounds(frame);
    ASSERT_FALSE(card.isNull());
    const double base = metrics.margin + metrics.badgeHeight + metrics.spacing;
    EXPECT_NEAR(card.bottom() + 1, 720 - base, 1);
    EXPECT_NEAR(card.center().x() + 0.5, 640, 1);
    // Padding: 0.34 f above and below a line, 0.62 f either side.
    const QFont font = overlayFont(metrics.fontSize, false);
    const TextMeasure measure = TextMeasure::ofFont(font);
    EXPECT_NEAR(card.height(), std::ceil(measure.lineHeight + 0.68 * metrics.fontSize), 1);
    EXPECT_NEAR(card.width(),
                std::ceil(measure.width(QStringLiteral("Hello")) + 1.24 * metrics.fontSize),
                1);
    // Grey card with white text in it.
    EXPECT_NEAR(test::colourAt(frame, card.left() + 3, card.center().y()).red(), 18, 2);
    EXPECT_NEAR(test::alphaAt(frame, card.left() + 3, card.center().y()), 240, 2);
    bool white = false;
    for (int x = card.left(); x <= card.right(); ++x) {
        white = white || test::colourAt(frame, x, card.center().y()).red() > 200;
    }
    EXPECT_TRUE(white);

    // Same card from the cache for a frame whose width truncates alike.
    EXPECT_EQ(overlay.cachedCards(), 1u);
    QImage again = blank(size);
    {
        QPainter painter(&again);
        overlay.composite(painter, 2, size, metrics);
    }
    EXPECT_EQ(again, frame);
    EXPECT_EQ(overlay.cachedCards(), 1u);

    QImage none = blank(size);
    {
        QPainter painter(&none);
        overlay.composite(painter, 10, size, metrics);
    }
    EXPECT_TRUE(test::opaqueBounds(none).isNull());
}

TEST(SubtitleOverlay, ChineseTextRendersWithRealGlyphs)
{
    const QFont font = overlayFont(40, false);
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese);
    ASSERT_TRUE(raw.isValid());
    EXPECT_TRUE(raw.supportsCharacter(QChar(0x4F60)));
    const QImage card =
        SubtitleCard::draw(QString::fromUtf8("你好，世界"), OverlayMetrics::forSize(1920, 1080));
    ASSERT_FALSE(card.isNull());
    // Five full-width characters of about one em each.
    EXPECT_GT(card.width(), 4 * 41);
    EXPECT_LT(card.width(), 7 * 41 + 60);
}

TEST(SubtitleOverlay, AHugeUnbrokenTextIsCutToTheFrame)
{
    const std::string text(262144, 'x');
    const SubtitleOverlay overlay({{{0, 10}, text}});
    const QSize size(200, 100);
    QImage frame = blank(size);
    {
        QPainter painter(&frame);
        overlay.composite(painter, 1, size, OverlayMetrics::forSize(200, 100));
    }
    const QRect card = test::opaqueBounds(frame);
    ASSERT_FALSE(card.isNull());
    EXPECT_EQ(card.top(), 0);
    const OverlayMetrics metrics = OverlayMetrics::forSize(200, 100);
    EXPECT_NEAR(card.bottom() + 1,
                100 - (metrics.margin + metrics.badgeHeight + metrics.spacing),
                1);
}

TEST(KeycapStrip, GreedyRows)
{
    using Rows = std::vector<std::vector<std::size_t>>;
    EXPECT_EQ(KeycapStrip::rows({500, 500, 500}, 10, 1000), (Rows{{0}, {1}, {2}}));
    EXPECT_EQ(KeycapStrip::rows({495, 495, 495}, 10, 1000), (Rows{{0, 1}, {2}}));
    EXPECT_EQ(KeycapStrip::rows({1200, 10}, 10, 1000), (Rows{{0}, {1}}));
    EXPECT_EQ(KeycapStrip::rows({}, 10, 1000), Rows{});
}

TEST(KeycapStrip, BadgeSizesAndStripSize)
{
    OverlayMetrics metrics;
    metrics.fontSize = 10;
    metrics.spacing = 2;
    metrics.badgeHeight = 17;
    metrics.maxWidth = 60;
    // "ab" is 20 wide: badge ceil(20 + 8.4) = 29; "abcd": ceil(48.4) = 49.
    const auto layout = KeycapStrip::layout({"ab", "ab", "abcd"}, metrics, fixedMeasure());
    EXPECT_EQ(layout.badgeWidths, (std::vector<double>{29, 29, 49}));
    EXPECT_EQ(layout.rows, (std::vector<std::vector<std::size_t>>{{0, 1}, {2}}));
    EXPECT_EQ(layout.size, QSize(60, 36));
}

TEST(KeycapStrip, FirstRowIsOnTop)
{
    const OverlayMetrics metrics = OverlayMetrics::forSize(200, 100);
    const QImage strip = KeycapStrip::draw({"Cmd", "Shift", "Return", "Tab"}, metrics);
    ASSERT_FALSE(strip.isNull());
    const QFont font = overlayFont(metrics.fontSize, true);
    const auto layout =
        KeycapStrip::layout({"Cmd", "Shift", "Return", "Tab"}, metrics, TextMeasure::ofFont(font));
    EXPECT_EQ(strip.size(), layout.size);
    ASSERT_GE(layout.rows.size(), 1u);
    // The top-left pixel row holds the first badge; its corner is rounded.
    EXPECT_GT(test::alphaAt(strip, int(layout.badgeWidths[0] / 2), 1), 200);
    EXPECT_LT(test::alphaAt(strip, 0, 0), 200);
}

TEST(CountLimitedCache, KeepsItsLimitsAndTruncatesKeysSafely)
{
    CountLimitedCache<int> cache(2, 100);
    cache.insert("a", std::make_shared<int>(1), 10);
    cache.insert("b", std::make_shared<int>(2), 10);
    ASSERT_TRUE(cache.find("a"));
    cache.insert("c", std::make_shared<int>(3), 10);
    EXPECT_TRUE(cache.find("a"));
    EXPECT_FALSE(cache.find("b"));
    EXPECT_EQ(cache.count(), 2u);
    cache.insert("big", std::make_shared<int>(4), 95);
    EXPECT_EQ(cache.count(), 1u);
    cache.insert("huge", std::make_shared<int>(5), 101);
    EXPECT_FALSE(cache.find("huge"));

    EXPECT_EQ(truncatedForKey(1280.9), 1280);
    EXPECT_EQ(truncatedForKey(-1.5), -1);
    EXPECT_EQ(truncatedForKey(1e300), std::numeric_limits<long long>::max());
    EXPECT_NE(truncatedForKey(NAN), truncatedForKey(-1e300));
    const std::string labels[] = {"a|1:b"};
    const std::string split[] = {"a", "b"};
    EXPECT_NE(sizedTextKey(1, 1, labels), sizedTextKey(1, 1, split));
    EXPECT_EQ(sizedTextKey(1280, 720, split), sizedTextKey(1280.5, 720.2, split));
}

} // namespace
} // namespace kestio
