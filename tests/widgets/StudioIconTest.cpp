#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioTheme.h>

#include <QFontMetricsF>

namespace kestio {
namespace {

// Every symbol name the studio's screens ask for.
const char *const kQuotedSymbols[] = {
    "app",
    "arrow.clockwise",
    "arrow.counterclockwise",
    "arrow.uturn.backward",
    "arrow.uturn.forward",
    "arrowtriangle.down.fill",
    "arrowtriangle.right.fill",
    "backward.end.fill",
    "backward.frame.fill",
    "bookmark.fill",
    "captions.bubble",
    "checkmark",
    "chevron.backward",
    "chevron.forward",
    "chevron.up.chevron.down",
    "ellipsis.circle",
    "exclamationmark.triangle",
    "eye",
    "film",
    "folder",
    "forward.end.fill",
    "forward.frame.fill",
    "gearshape",
    "info.circle",
    "macwindow.on.rectangle",
    "magnifyingglass",
    "music.note",
    "music.note.list",
    "pause.fill",
    "pencil",
    "play.fill",
    "plus",
    "plus.magnifyingglass",
    "record.circle",
    "rectangle.dashed",
    "rectangle.split.2x1",
    "ruler",
    "scissors",
    "scope",
    "sidebar.right",
    "slider.horizontal.3",
    "speaker.slash.fill",
    "speaker.wave.2.fill",
    "square.and.arrow.down",
    "square.and.arrow.up",
    "stop.fill",
    "trash",
    "xmark",
    "xmark.circle.fill",
};

// Opaque pixels of the image, and whether every one of them has the tint's colour.
struct Ink
{
    int covered = 0;
    bool onlyTint = true;
};

Ink inkOf(const QImage &image, const QColor &tint)
{
    Ink ink;
    const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            const QColor pixel = plain.pixelColor(x, y);
            if (pixel.alpha() < 128) {
                continue;
            }
            ++ink.covered;
            ink.onlyTint = ink.onlyTint && test::sameColour(pixel, tint, 3);
        }
    }
    return ink;
}

class StudioIconTest : public test::WidgetTest
{};

TEST_F(StudioIconTest, EveryQuotedSymbolResolvesAndDrawsInItsTintAtOneAndTwoTimes)
{
    const QColor tint(0x12, 0x80, 0xC0);
    for (const char *name : kQuotedSymbols) {
        SCOPED_TRACE(name);
        const QString symbol = QString::fromLatin1(name);
        ASSERT_TRUE(StudioIcon::exists(symbol));
        for (qreal scale : {1.0, 2.0}) {
            SCOPED_TRACE(scale);
            const QPixmap drawn = StudioIcon::pixmap(symbol, QSize(16, 16), scale, tint);
            EXPECT_EQ(drawn.size(), QSize(16, 16) * scale);
            EXPECT_EQ(drawn.devicePixelRatio(), scale);
            const Ink ink = inkOf(drawn.toImage(), tint);
            EXPECT_GT(ink.covered, 8 * scale * scale);
            EXPECT_TRUE(ink.onlyTint);
        }
    }
}

TEST_F(StudioIconTest, TheSetHoldsTheQuotedSymbolsAndAnUnknownNameGivesNoIcon)
{
    QStringList quoted;
    for (const char *name : kQuotedSymbols) {
        quoted.append(QString::fromLatin1(name));
    }
    quoted.sort();
    EXPECT_EQ(StudioIcon::names(), quoted);
    EXPECT_TRUE(StudioIcon::named(QStringLiteral("no.such.symbol")).isNull());
    EXPECT_TRUE(StudioIcon::named(QStringLiteral("../io.kestio.Kestio")).isNull());
}

TEST_F(StudioIconTest, TheApplicationIconKeepsItsOwnColours)
{
    const QImage icon = StudioIcon::applicationIcon().pixmap(QSize(64, 64), 2.0).toImage();
    ASSERT_EQ(icon.size(), QSize(128, 128));
    const QColor middleOfTile = icon.pixelColor(64, 20);
    EXPECT_GT(middleOfTile.red(), 200);
    EXPECT_LT(middleOfTile.green(), 120);
}

TEST_F(StudioIconTest, AnUntintedSymbolFollowsThePrimaryLabelOfTheTheme)
{
    const QIcon icon = StudioIcon::named(QStringLiteral("stop.fill"));
    for (const StudioTheme &theme : {StudioTheme::light(), StudioTheme::dark()}) {
        SCOPED_TRACE(theme.rawValue().toStdString());
        theme.apply();
        const QImage drawn = icon.pixmap(QSize(24, 24), 1.0).toImage();
        EXPECT_PRED3(test::sameColour, drawn.pixelColor(12, 12), StudioStyle::primaryLabel(), 2);
    }
}

TEST_F(StudioIconTest, TheInterfaceFontGivesEveryDigitOneAdvance)
{
    StudioTheme::light().apply();
    const QFont font = StudioStyle::font(StudioStyle::TextStyle::Callout);
    EXPECT_EQ(font.families().value(0), QStringLiteral("Noto Sans CJK SC"));
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    EXPECT_GT(zero, 5.0);
    for (char digit = '1'; digit <= '9'; ++digit) {
        SCOPED_TRACE(digit);
        EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QLatin1Char(digit)), zero);
    }
}

} // namespace
} // namespace kestio
