#include "LibraryTesting.h"

#include <KestioPresentation/RecordingTitle.h>
#include <KestioViews/BackToLibraryButton.h>
#include <KestioViews/LibraryThumbnail.h>
#include <KestioViews/RecordingCard.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace kestio::test {
namespace {

using namespace std::chrono_literals;

TEST(RecordingCardDurationTest, MinutesAndSecondsRoundHalvesToEvenWithoutHoursOrOverflow)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct
    {
        double seconds;
        const char *text;
    } cases[] = {
        {0, "00:00"},
        {65, "01:05"},
        {4500, "75:00"},
        {0.5, "00:00"},
        {1.5, "00:02"},
        {2.5, "00:02"},
        {59.5, "01:00"},
        {3599.4, "59:59"},
        {360000, "6000:00"},
        // A damaged document: shown, never converted out of range.
        {-3, "00:00"},
        {-0.0, "00:00"},
        {nan, "00:00"},
        {infinity, "00:00"},
        {-infinity, "00:00"},
        {1e300, "150119987579016:32"},
        {std::numeric_limits<double>::max(), "150119987579016:32"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(RecordingCard::durationText(c.seconds).toStdString(), c.text);
    }
}

class RecordingCardTest : public LibraryFixture
{
protected:
    RecordingSummary summary(double duration, std::optional<std::string> name = std::nullopt)
    {
        RecordingSummary value{RecordingID(), recorded, updated, duration, std::move(name)};
        return value;
    }

    RecordingCard::PosterLoader loader()
    {
        return [this](RecordingSummary s, std::stop_token stop) {
            return library->thumbnail(std::move(s), std::move(stop));
        };
    }

    // 2026-12-19 09:05 and 2026-12-20 17:30, UTC.
    std::chrono::system_clock::time_point recorded =
        std::chrono::sys_days(std::chrono::year(2026) / 12 / 19) + 9h + 5min;
    std::chrono::system_clock::time_point updated =
        std::chrono::sys_days(std::chrono::year(2026) / 12 / 20) + 17h + 30min;
};

TEST_F(RecordingCardTest, TitleIsTheNameVerbatimElseTheDatedFallbackInEitherLanguage)
{
    const struct
    {
        const char *language;
        std::optional<std::string> name;
        const char *title;
        const char *date;
    } cases[] = {
        {"zh-Hans", std::nullopt, "录制 · 12月19日 09:05", "12月20日 17:30"},
        {"en", std::nullopt, "Recording · Dec 19, 09:05", "Dec 20, 17:30"},
        {"zh-Hans", "  产品 <b>演示</b>  ", "  产品 <b>演示</b>  ", "12月20日 17:30"},
        {"en", "  产品 <b>演示</b>  ", "  产品 <b>演示</b>  ", "Dec 20, 17:30"},
        {"en", "", "", "Dec 20, 17:30"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.language);
        useLanguage(c.language);
        const RecordingSummary s = summary(65, c.name);
        EXPECT_EQ(RecordingCard::title(s).toStdString(), c.title);
        EXPECT_EQ(RecordingCard::dateText(s).toStdString(), c.date);
        RecordingCard card(loader());
        card.setSummary(s);
        EXPECT_EQ(card.accessibleName().toStdString(), c.title);
        EXPECT_EQ(card.accessibleDescription().toStdString(), std::string("01:05 · ") + c.date);
    }
}

TEST_F(RecordingCardTest, APosterIsWrappedWithoutACopyAndOutlivesItsThumbnail)
{
    ThumbnailImage thumbnail = posterOf(Qt::red, 64, 36);
    const auto *pixels = thumbnail.pixels->data();
    QImage image = RecordingCard::posterImage(thumbnail);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(reinterpret_cast<const std::uint32_t *>(image.constBits()), pixels);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    thumbnail = {};
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));

    // Pixels that do not cover the size are no picture.
    ThumbnailImage short_ = posterOf(Qt::red, 64, 36);
    short_.height = 40;
    EXPECT_TRUE(RecordingCard::posterImage(short_).isNull());
    EXPECT_TRUE(RecordingCard::posterImage(ThumbnailImage{}).isNull());
}

TEST_F(RecordingCardTest, AReusedCardDropsTheLatePosterOfItsFormerRecording)
{
    const RecordingSummary first = summary(10, "first");
    const RecordingSummary second = summary(20, "second");
    library->posters[first.id] = posterOf(Qt::red);
    library->posters[second.id] = posterOf(Qt::blue);
    library->posterGates[first.id].hold();
    library->posterGates[second.id].hold();

    RecordingCard card(loader());
    card.setSummary(first);
    settle();
    ASSERT_EQ(library->requested, std::vector<RecordingID>{first.id});
    card.setSummary(second);
    settle();
    library->posterGates[first.id].release();
    settle();
    EXPECT_TRUE(library->stoppedWhenAnswered.at(first.id));
    EXPECT_TRUE(card.poster().isNull());

    library->posterGates[second.id].release();
    settle();
    ASSERT_FALSE(card.poster().isNull());
    EXPECT_EQ(card.poster().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_FALSE(library->stoppedWhenAnswered.at(second.id));

    // A new name of the same recording keeps its poster and asks for nothing.
    RecordingSummary renamed = second;
    renamed.name = "renamed";
    card.setSummary(renamed);
    settle();
    EXPECT_EQ(library->requested.size(), 2U);
    EXPECT_FALSE(card.poster().isNull());
}

TEST_F(RecordingCardTest, ACardThatGoesAwayStopsItsRequest)
{
    const RecordingSummary s = summary(10);
    library->posters[s.id] = posterOf(Qt::red);
    library->posterGates[s.id].hold();
    {
        RecordingCard card(loader());
        card.setSummary(s);
        settle();
    }
    library->posterGates[s.id].release();
    settle();
    EXPECT_TRUE(library->stoppedWhenAnswered.at(s.id));
}

TEST_F(RecordingCardTest, WithoutAPosterTheFilmSymbolStaysOnTheWell)
{
    const RecordingSummary s = summary(65);
    RecordingCard card(loader());
    card.setSummary(s);
    card.resize(248, RecordingCard::heightFor(248));
    settle();
    EXPECT_TRUE(card.poster().isNull());
    EXPECT_FALSE(card.posterPending());
    const QImage image = grabbed(&card);
    // The well shows at the frame's left edge; the symbol is drawn at its centre.
    EXPECT_TRUE(sameColour(pixelAt(image, {20, 40}), StudioStyle::well(), 2));
    const QRectF frame = LibraryThumbnail::frame(248);
    bool symbolDrawn = false;
    for (int dx = -10; dx <= 10 && !symbolDrawn; ++dx) {
        const QColor c = pixelAt(image, frame.center() + QPointF(dx, 0));
        symbolDrawn = !sameColour(c, StudioStyle::well(), 8);
    }
    EXPECT_TRUE(symbolDrawn);
}

TEST_F(RecordingCardTest, TheFrameHighlightsUnderThePointerAndWithFocus)
{
    // Another control holds the focus first.
    QWidget window;
    auto *other = new QPushButton(QStringLiteral("other"), &window);
    auto *cardInWindow = new RecordingCard(loader(), &window);
    RecordingCard &card = *cardInWindow;
    card.setSummary(summary(5));
    card.setGeometry(0, 40, 248, RecordingCard::heightFor(248));
    window.resize(260, card.geometry().bottom() + 10);
    ASSERT_TRUE(showAndWait(&window));
    other->setFocus();
    const LibraryThumbnail *thumbnail = card.thumbnail();
    EXPECT_FALSE(thumbnail->highlighted());
    // A move without buttons warps the X pointer: its motion arrives when the server sends it.
    QTest::mouseMove(&card, QPoint(124, 60));
    EXPECT_TRUE(QTest::qWaitFor([thumbnail] { return thumbnail->highlighted(); }));
    QSignalSpy finished(thumbnail->animation(), &QVariantAnimation::finished);
    ASSERT_TRUE(finished.wait(2000));
    EXPECT_DOUBLE_EQ(thumbnail->highlight(), 1.0);
    // Below the frame, over the title: no highlight.
    QTest::mouseMove(&card, QPoint(124, card.height() - 4));
    EXPECT_TRUE(QTest::qWaitFor([thumbnail] { return !thumbnail->highlighted(); }));
    card.setFocus();
    EXPECT_TRUE(thumbnail->highlighted());
}

TEST_F(RecordingCardTest, TheBackButtonRunsItsActionAndCarriesItsIdentifier)
{
    int calls = 0;
    BackToLibraryButton button([&calls] { ++calls; });
    EXPECT_EQ(button.objectName(), QStringLiteral("studio.backToLibrary"));
    EXPECT_EQ(button.accessibleName().toStdString(), "返回资料库");
    EXPECT_EQ(button.toolTip().toStdString(), "返回资料库");
    EXPECT_TRUE(button.text().isEmpty());
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    button.click();
    EXPECT_EQ(calls, 1);
    useLanguage("en");
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&button, &change);
    EXPECT_EQ(button.accessibleName().toStdString(), "Back to Library");
}

} // namespace
} // namespace kestio::test
