#include <KestioRendering/KeycapStrip.h>
#include <KestioRendering/OverlayFont.h>
#include <KestioRendering/OverlayMetrics.h>
#include <KestioRendering/PictureSpace.h>

#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace kestio {
namespace {

// The strip as it was drawn before labels were cut and rows limited: every label in
// full, every row kept. Short strips must still come out exactly like this.
QImage unlimitedStrip(const std::vector<std::string> &labels, const OverlayMetrics &metrics)
{
    const QFont font = overlayFont(metrics.fontSize, true);
    const TextMeasure measure = TextMeasure::ofFont(font);
    const double f = metrics.fontSize;
    const double g = metrics.spacing;
    const double hb = metrics.badgeHeight;
    std::vector<double> widths;
    for (const std::string &label : labels) {
        widths.push_back(std::ceil(measure.width(QString::fromStdString(label)) + 0.84 * f));
    }
    const auto rows = KeycapStrip::rows(widths, g, metrics.maxWidth);
    double widest = 0;
    for (const auto &row : rows) {
        double width = 0;
        for (std::size_t k = 0; k < row.size(); ++k) {
            width += widths[row[k]] + (k == 0 ? 0 : g);
        }
        widest = std::max(widest, width);
    }
    const double stripHeight = double(rows.size()) * (g + hb) - g;
    QImage strip(
        QSize(int(std::max(std::ceil(widest), 1.0)), int(std::max(std::ceil(stripHeight), 1.0))),
        QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);
    const double height = strip.height();
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const double rowBottomUp = double(rows.size() - 1 - k) * (g + hb);
        const double top = picture::fromBottomLeft(QPointF(0, rowBottomUp + hb), height).y();
        const double baseline =
            picture::fromBottomLeft(
                QPointF(0, rowBottomUp + (hb - measure.ascent + measure.descent) / 2),
                height)
                .y();
        double x = 0;
        for (std::size_t index : rows[k]) {
            QPainterPath badge;
            badge.addRoundedRect(QRectF(x, top, widths[index], hb), 0.28 * f, 0.28 * f);
            painter.fillPath(badge, QColor::fromRgbF(0.07f, 0.07f, 0.07f, 0.94f));
            painter.setPen(Qt::white);
            painter.drawText(QPointF(x + 0.42 * f, baseline),
                             QString::fromStdString(labels[index]));
            x += widths[index] + g;
        }
    }
    painter.end();
    return strip;
}

qsizetype graphemeCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0) {
        ++count;
    }
    return count;
}

bool isGraphemeBoundary(const QString &text, qsizetype position)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(position);
    return finder.isAtBoundary();
}

std::string repeated(const std::string &piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

struct ShortStrip
{
    const char *name;
    std::vector<std::string> labels;
    QSize frame;
    std::size_t rows = 1;
    friend void PrintTo(const ShortStrip &c, std::ostream *os) { *os << c.name; }
};

class KeycapStripUnchanged : public ::testing::TestWithParam<ShortStrip>
{};

TEST_P(KeycapStripUnchanged, DrawsExactlyAsBefore)
{
    const ShortStrip &c = GetParam();
    const OverlayMetrics metrics = OverlayMetrics::forSize(c.frame.width(), c.frame.height());
    const QImage strip = KeycapStrip::draw(c.labels, metrics);
    const QImage before = unlimitedStrip(c.labels, metrics);
    ASSERT_FALSE(strip.isNull());
    const TextMeasure measure = TextMeasure::ofFont(overlayFont(metrics.fontSize, true));
    EXPECT_EQ(KeycapStrip::layout(c.labels, metrics, measure).rows.size(), c.rows);
    EXPECT_EQ(KeycapStrip::fitted(c.labels, metrics, measure), c.labels);
    EXPECT_EQ(strip.size(), before.size());
    EXPECT_TRUE(strip == before);
}

INSTANTIATE_TEST_SUITE_P(
    FewLabels,
    KeycapStripUnchanged,
    ::testing::Values(
        ShortStrip{"OneKey", {"K"}, {1920, 1080}},
        ShortStrip{"Shortcuts", {"⌘C", "⌃⇧↩", "a", "b", "⌫"}, {1920, 1080}},
        ShortStrip{"TwoRowsOnASmallFrame",
                   {"Cmd", "Shift", "Return", "Tab", "⌘K", "⌥⇧←"},
                   {120, 80},
                   2},
        ShortStrip{"SixteenGraphemes",
                   {"abcdefghijklmnop", "中文中文中文中文中文中文中文中文"},
                   {1280, 720}},
        ShortStrip{"Typing", {"h", "e", "l", "l", "o", "␣", "w", "o", "r", "l", "d"}, {640, 360}}),
    [](const auto &param) { return std::string(param.param.name); });

TEST(KeycapStrip, CutsLabelsOnGraphemeBoundaries)
{
    struct Case
    {
        const char *name;
        std::string label;
        bool cut;
    };
    const Case cases[] = {
        {"short", "⌃⇧↩", false},
        {"exactly sixteen", "abcdefghijklmnop", false},
        {"seventeen", "abcdefghijklmnopq", true},
        {"ten thousand characters", std::string(10000, 'x'), true},
        {"CJK", repeated("漢字", 20), true},
        // A family is one grapheme of five code points (three emoji joined by ZWJ).
        {"emoji families", repeated("👨‍👩‍👧", 30), true},
        {"flags", repeated("🇯🇵🇫🇷", 12), true},
        {"combining accents", repeated("e\xcc\x81", 40), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString full = QString::fromStdString(c.label);
        const QString shown = KeycapStrip::cut(c.label);
        if (!c.cut) {
            EXPECT_EQ(shown, full);
            continue;
        }
        EXPECT_EQ(graphemeCount(shown), KeycapStrip::kMaxLabelGraphemes);
        ASSERT_TRUE(shown.endsWith(QChar(0x2026)));
        const QString head = shown.chopped(1);
        EXPECT_TRUE(full.startsWith(head));
        EXPECT_TRUE(isGraphemeBoundary(full, head.size()));
    }
}

TEST(KeycapStrip, KeepsTheNewestLabelsThatFitTwoRows)
{
    const QSize frame(1920, 1080);
    const OverlayMetrics metrics = OverlayMetrics::forSize(frame.width(), frame.height());
    const TextMeasure measure = TextMeasure::ofFont(overlayFont(metrics.fontSize, true));
    std::vector<std::string> labels;
    for (int i = 1; i <= 1000; ++i) {
        labels.push_back(std::to_string(i));
    }
    const std::vector<std::string> kept = KeycapStrip::fitted(labels, metrics, measure);
    ASSERT_FALSE(kept.empty());
    ASSERT_LT(kept.size(), labels.size());
    // The newest run, in order.
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), labels.end() - long(kept.size())));
    const auto layout = KeycapStrip::layout(kept, metrics, measure);
    EXPECT_EQ(layout.rows.size(), KeycapStrip::kMaxRows);
    // One older label would have needed a third row.
    std::vector<std::string> more(labels.end() - long(kept.size()) - 1, labels.end());
    EXPECT_GT(KeycapStrip::layout(more, metrics, measure).rows.size(), KeycapStrip::kMaxRows);
}

struct LongStrip
{
    const char *name;
    std::vector<std::string> labels;
    QSize frame;
    friend void PrintTo(const LongStrip &c, std::ostream *os) { *os << c.name; }
};

class KeycapStripBounded : public ::testing::TestWithParam<LongStrip>
{};

TEST_P(KeycapStripBounded, StaysInsideTheFrame)
{
    const LongStrip &c = GetParam();
    const OverlayMetrics metrics = OverlayMetrics::forSize(c.frame.width(), c.frame.height());
    const QImage strip = KeycapStrip::draw(c.labels, metrics);
    ASSERT_FALSE(strip.isNull());
    EXPECT_LE(strip.width(), metrics.maxWidth);
    EXPECT_LE(strip.width() + metrics.margin, c.frame.width());
    const double twoRows = std::ceil(
        double(KeycapStrip::kMaxRows) * (metrics.badgeHeight + metrics.spacing) - metrics.spacing);
    EXPECT_LE(strip.height(), twoRows);
    EXPECT_LE(strip.height() + metrics.margin, c.frame.height());
}

INSTANTIATE_TEST_SUITE_P(
    ManyOrLongLabels,
    KeycapStripBounded,
    ::testing::Values(
        LongStrip{"HeldKey1080p", std::vector<std::string>(1000, "a"), {1920, 1080}},
        LongStrip{"HeldKeySmall", std::vector<std::string>(1000, "⌫"), {200, 100}},
        LongStrip{"TenThousandCharacters", {std::string(10000, 'W')}, {1280, 720}},
        LongStrip{"LongLabelsTinyFrame", {std::string(10000, 'W'), repeated("漢", 99)}, {60, 40}},
        LongStrip{"EmojiLabels",
                  std::vector<std::string>(50, repeated("👨‍👩‍👧", 30)),
                  {640, 360}}),
    [](const auto &param) { return std::string(param.param.name); });

} // namespace
} // namespace kestio
