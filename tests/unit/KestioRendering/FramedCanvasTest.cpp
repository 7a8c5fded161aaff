#include "PixelProbe.h"

#include <KestioRendering/FramedCanvas.h>
#include <KestioRendering/PointerGlyph.h>

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

namespace kestio {
namespace {

using test::colourAt;
using test::near;

CanvasBackground solid(QColor colour)
{
    return {CanvasBackground::Kind::Solid, colour, {}, {}};
}

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(FramedCanvas, ContentRadiusAndRoundedCorners)
{
    const FramedCanvas canvas(QSize(1000, 500), solid(Qt::white));
    EXPECT_EQ(canvas.content(), QRectF(60, 30, 880, 440));
    EXPECT_DOUBLE_EQ(canvas.radius(), 0.022 * 440);

    const QImage frame =
        canvas.place(CanvasPicture::whole(filled(QSize(1000, 500), Qt::red), QSize(1000, 500)),
                     nullptr,
                     {});
    EXPECT_TRUE(near(colourAt(frame, 500, 250), Qt::red, 0));
    EXPECT_TRUE(near(colourAt(frame, 61, 240), Qt::red, 0));
    EXPECT_TRUE(near(colourAt(frame, 5, 5), Qt::white, 0));
    // The corner pixel of the content rectangle lies outside the rounded frame.
    EXPECT_GT(colourAt(frame, 60, 30).green(), 200);
    // A few pixels in along the diagonal the picture shows.
    EXPECT_TRUE(near(colourAt(frame, 66, 36), Qt::red, 0));
}

TEST(FramedCanvas, ShadowIsBlurredAndFallsDownwards)
{
    const FramedCanvas canvas(QSize(1000, 500), solid(Qt::white));
    const QImage &backdrop = canvas.flatBackdrop();
    const double sigma = 0.8 * 9.68;
    const double drop = 0.45 * 9.68;
    ASSERT_DOUBLE_EQ(sigma, 7.744);
    // Left and right of the frame the shadow is alike.
    for (int d : {0, 3, 8, 15}) {
        SCOPED_TRACE(d);
        EXPECT_NEAR(colourAt(backdrop, 59 - d, 250).red(),
                    colourAt(backdrop, 940 + d, 250).red(),
                    1);
    }
    // Half a pixel off the side edge: 0.48 of the Gaussian's tail beyond 0.5 px.
    const double expected = 255 * (1 - 0.48 * 0.4743);
    EXPECT_NEAR(colourAt(backdrop, 59, 250).red(), expected, 3);
    // Below the frame the shadow's edge sits `drop` pixels lower: at 470 + drop it is at
    // half strength.
    EXPECT_NEAR(colourAt(backdrop, 500, int(470 + drop)).red(), 255 * (1 - 0.48 * 0.4926), 4);
    // Above the frame the shadow is weaker than below it at the same distance.
    EXPECT_GT(colourAt(backdrop, 500, 30 - 6).red(), colourAt(backdrop, 500, 470 + 6).red() + 20);
    // Past 3 sigma plus the drop nothing remains.
    EXPECT_EQ(colourAt(backdrop, 500, 470 + int(drop + 3 * sigma) + 2).red(), 255);
    EXPECT_EQ(colourAt(backdrop, 60 - 3 * 8 - 2, 250).red(), 255);
}

TEST(FramedCanvas, GradientRunsFromBottomLeftToTopRightOfTheWholeCanvas)
{
    const QColor first = QColor::fromRgbF(0.12f, 0.04f, 0.34f);
    const QColor second = QColor::fromRgbF(0.58f, 0.2f, 0.84f);
    const FramedCanvas canvas(QSize(1000, 500),
                              {CanvasBackground::Kind::Gradient, first, second, {}});
    const QImage &paint = canvas.boundedPaint();
    EXPECT_TRUE(near(colourAt(paint, 0, 499), first, 2));
    EXPECT_TRUE(near(colourAt(paint, 999, 0), second, 2));
    const QColor middle = colourAt(paint, 500, 250);
    EXPECT_NEAR(middle.red(), (first.red() + second.red()) / 2, 2);
    // The blend runs along the diagonal: moving right or up brings the second colour.
    EXPECT_LT(colourAt(paint, 0, 0).red(), colourAt(paint, 999, 0).red());
    EXPECT_GT(colourAt(paint, 999, 499).red(), colourAt(paint, 0, 499).red());
}

TEST(FramedCanvas, ImageBackgroundFillsTheCanvasCentred)
{
    // 4:1 picture onto a 2:1 canvas: scaled to the canvas height, cut left and right.
    QImage picture(400, 100, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    {
        QPainter painter(&picture);
        painter.fillRect(QRect(200, 0, 200, 100), Qt::blue);
        painter.fillRect(QRect(0, 0, 40, 100), Qt::green);
        painter.fillRect(QRect(360, 0, 40, 100), Qt::green);
    }
    CanvasBackground background{CanvasBackground::Kind::Image, {}, {}, png(picture)};
    const FramedCanvas canvas(QSize(1000, 500), background);
    const QImage &paint = canvas.boundedPaint();
    // 5x: the picture is 2000 wide; 500 is cut on each side, the green bands with it.
    EXPECT_TRUE(near(colourAt(paint, 2, 250), Qt::red, 0));
    EXPECT_TRUE(near(colourAt(paint, 997, 250), Qt::blue, 0));
    EXPECT_TRUE(near(colourAt(paint, 495, 10), Qt::red, 0));
    EXPECT_TRUE(near(colourAt(paint, 505, 10), Qt::blue, 0));
}

TEST(FramedCanvas, UndecodableOrOversizedPictureGivesBlackWithTheFrameKept)
{
    const QByteArray header = png(QImage(1, 1, QImage::Format_ARGB32));
    const QByteArray cases[] = {QByteArray("not a picture"), QByteArray(), header.left(20)};
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.size());
        const FramedCanvas canvas(QSize(200, 100), {CanvasBackground::Kind::Image, {}, {}, bytes});
        EXPECT_TRUE(near(colourAt(canvas.boundedPaint(), 3, 3), Qt::black, 0));
        EXPECT_TRUE(canvas.isFramed());
        const QImage frame =
            canvas.place(CanvasPicture::whole(filled(QSize(200, 100), Qt::white), QSize(200, 100)),
                         nullptr,
                         {});
        EXPECT_TRUE(near(colourAt(frame, 100, 50), Qt::white, 0));
        EXPECT_TRUE(near(colourAt(frame, 3, 3), Qt::black, 0));
    }
    // A PNG whose header announces 20000 x 20000 pixels is refused before decoding.
    QByteArray huge = png(QImage(1, 1, QImage::Format_ARGB32));
    const char side[4] = {0, 0, char(0x4E), char(0x20)};
    huge.replace(16, 4, QByteArray(side, 4));
    huge.replace(20, 4, QByteArray(side, 4));
    EXPECT_TRUE(FramedCanvas::decodeBackground(huge).isNull());
    EXPECT_FALSE(FramedCanvas::decodeBackground(png(QImage(3, 2, QImage::Format_ARGB32))).isNull());
}

TEST(FramedCanvas, OriginalBackgroundIsUnframed)
{
    const FramedCanvas canvas(QSize(200, 100), {});
    EXPECT_FALSE(canvas.isFramed());
    EXPECT_EQ(canvas.content(), canvas.bounds());
    const QImage frame =
        canvas.place(CanvasPicture::whole(filled(QSize(200, 100), Qt::green), QSize(200, 100)),
                     nullptr,
                     {});
    EXPECT_TRUE(near(colourAt(frame, 0, 0), Qt::green, 0));
    EXPECT_TRUE(near(colourAt(frame, 199, 99), Qt::green, 0));
}

QImage markedPicture(QSize size, QPoint marker)
{
    QImage image = filled(size, Qt::white);
    QPainter painter(&image);
    painter.fillRect(QRect(marker - QPoint(2, 2), QSize(4, 4)), Qt::red);
    return image;
}

TEST(FramedCanvas, HalfCropDoublesAroundTheCropsCorner)
{
    const FramedCanvas canvas(QSize(1000, 500), {});
    const QImage source = markedPicture(QSize(1000, 500), QPoint(300, 150));
    CanvasCamera camera;
    camera.crop = Rect(0.25, 0.25, 0.5, 0.5);
    const QImage frame =
        canvas.place(CanvasPicture::whole(source, QSize(1000, 500)), nullptr, camera);
    // Canvas (300, 150) -> 2 * ((300, 150) - (250, 125)).
    EXPECT_TRUE(near(colourAt(frame, 100, 50), Qt::red, 0));
    EXPECT_TRUE(near(colourAt(frame, 100, 58), Qt::white, 0));
    EXPECT_TRUE(near(colourAt(frame, 93, 50), Qt::white, 0));

    // The unit crop leaves everything where it was.
    const QImage flat = canvas.place(CanvasPicture::whole(source, QSize(1000, 500)), nullptr, {});
    EXPECT_EQ(flat, source);
}

TEST(FramedCanvas, CursorSitsOnTheFramedPictureAndFollowsTheZoom)
{
    const FramedCanvas canvas(QSize(1000, 500), solid(Qt::white));
    const auto glyph = PointerGlyph::draw(GlyphShape::Arrow, GlyphPalette::Outlined);
    ASSERT_TRUE(glyph);
    const PositionedGlyph cursor = glyph->positioned({0.5, 0.5}, canvas.content());
    const QImage source = filled(QSize(1000, 500), Qt::white);
    const QImage flat = canvas.place(CanvasPicture::whole(source, QSize(1000, 500)), &cursor, {});
    // The outlined arrow's dark body (design point (6, 12), 0.715 px a unit) lies just
    // below and right of its tip at the centre.
    EXPECT_LT(colourAt(flat, 502, 256).red(), 60);
    EXPECT_TRUE(near(colourAt(flat, 500 - 4, 250 - 4), Qt::white, 0));

    CanvasCamera camera;
    camera.crop = Rect(0.25, 0.25, 0.5, 0.5);
    const QImage zoomed =
        canvas.place(CanvasPicture::whole(source, QSize(1000, 500)), &cursor, camera);
    // The tip at the centre stays at the centre under a centred zoom, twice the size.
    EXPECT_LT(colourAt(zoomed, 504, 263).red(), 60);
    EXPECT_TRUE(near(colourAt(zoomed, 500 - 6, 250 - 6), Qt::white, 0));
}

TEST(FramedCanvas, TiltWarpsTheCanvasOntoTheProjectedCorners)
{
    const FramedCanvas canvas(QSize(200, 100), {});
    CanvasCamera camera;
    camera.corners =
        std::array<Point, 4>{Point{0.1, 0.1}, Point{0.9, 0.2}, Point{0.05, 0.9}, Point{0.95, 0.8}};
    const QImage frame =
        canvas.place(CanvasPicture::whole(filled(QSize(200, 100), Qt::white), QSize(200, 100)),
                     nullptr,
                     camera);
    struct Probe
    {
        QPoint inside, outside;
    };
    // Just inside and just outside each projected corner (200 x 100 pixels).
    const Probe probes[] = {{{23, 13}, {17, 7}},
                            {{176, 23}, {183, 17}},
                            {{14, 87}, {7, 93}},
                            {{186, 77}, {193, 83}}};
    for (const Probe &p : probes) {
        SCOPED_TRACE(p.inside.x());
        EXPECT_TRUE(near(colourAt(frame, p.inside.x(), p.inside.y()), Qt::white, 0));
        EXPECT_TRUE(near(colourAt(frame, p.outside.x(), p.outside.y()), Qt::black, 0));
    }
    const QRect warped = [&] {
        QImage white = frame.convertToFormat(QImage::Format_ARGB32);
        int left = 200, top = 100, right = -1, bottom = -1;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 200; ++x) {
                if (qRed(white.pixel(x, y)) > 128) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
            }
        }
        return QRect(QPoint(left, top), QPoint(right, bottom));
    }();
    EXPECT_NEAR(warped.left(), 10, 1);
    EXPECT_NEAR(warped.right(), 190, 1);
    EXPECT_NEAR(warped.top(), 10, 1);
    EXPECT_NEAR(warped.bottom(), 90, 1);
}

TEST(FramedCanvas, TiltedPictureMatchesTheRasterEnginesWarp)
{
    QImage source(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x) {
            const bool check = ((x / 10) + (y / 10)) % 2 == 0;
            source.setPixel(x, y, qRgb(x * 255 / 299, check ? 230 : 20, y * 255 / 199));
        }
    }
    const std::array<Point, 4> corners{Point{0.12, 0.05},
                                       Point{0.85, 0.15},
                                       Point{0.02, 0.97},
                                       Point{0.93, 0.8}};
    const FramedCanvas canvas(QSize(300, 200), {});
    CanvasCamera camera;
    camera.corners = corners;
    const QImage frame =
        canvas.place(CanvasPicture::whole(source, QSize(300, 200)), nullptr, camera);

    QImage reference(300, 200, QImage::Format_ARGB32_Premultiplied);
    reference.fill(Qt::black);
    {
        QPolygonF from;
        from << QPointF(0, 0) << QPointF(300, 0) << QPointF(300, 200) << QPointF(0, 200);
        QPolygonF to;
        for (int i : {0, 1, 3, 2}) {
            to << QPointF(corners[std::size_t(i)].x * 300, corners[std::size_t(i)].y * 200);
        }
        QTransform warp;
        ASSERT_TRUE(QTransform::quadToQuad(from, to, warp));
        QPainter painter(&reference);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(warp);
        painter.drawImage(QPointF(0, 0), source);
    }
    double total = 0;
    int large = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x) {
            const QColor a = colourAt(frame, x, y);
            const QColor b = colourAt(reference, x, y);
            const int d = std::max({std::abs(a.red() - b.red()),
                                    std::abs(a.green() - b.green()),
                                    std::abs(a.blue() - b.blue())});
            total += d;
            large += d > 40 ? 1 : 0;
        }
    }
    // Same geometry and filtering up to rounding; only edge pixels may differ much.
    EXPECT_LT(total / (300 * 200), 1.5);
    EXPECT_LT(large, 300);
}

TEST(FramedCanvas, AnUntiltedWarpMatchesTheFlatFrame)
{
    const FramedCanvas canvas(QSize(1000, 500), solid(QColor(230, 200, 40)));
    const CanvasPicture picture =
        CanvasPicture::whole(filled(QSize(1000, 500), QColor(20, 60, 200)), QSize(1000, 500));
    CanvasCamera identity;
    identity.corners = std::array<Point, 4>{Point{0, 0}, Point{1, 0}, Point{0, 1}, Point{1, 1}};
    const QImage flat = canvas.place(picture, nullptr, {});
    const QImage warped = canvas.place(picture, nullptr, identity);
    int worst = 0;
    for (int y = 0; y < 500; ++y) {
        for (int x = 0; x < 1000; ++x) {
            const QColor a = colourAt(flat, x, y);
            const QColor b = colourAt(warped, x, y);
            worst = std::max({worst,
                              std::abs(a.red() - b.red()),
                              std::abs(a.green() - b.green()),
                              std::abs(a.blue() - b.blue())});
        }
    }
    // The tilted shadow is blurred on a reduced picture; everything else is the same.
    EXPECT_LE(worst, 8);
    // The rounded corners show the paint (darkened by the shadow), not the picture.
    EXPECT_GT(colourAt(warped, 60, 30).red(), 150);
    EXPECT_GT(colourAt(warped, 939, 469).red(), 150);
    EXPECT_TRUE(near(colourAt(warped, 66, 36), QColor(20, 60, 200), 0));
}

TEST(FramedCanvas, TiltedFrameCastsItsShadowOnTheUntiltedPaint)
{
    const FramedCanvas canvas(QSize(1000, 500), solid(Qt::white));
    CanvasCamera camera;
    camera.corners =
        std::array<Point, 4>{Point{0.2, 0.2}, Point{0.8, 0.2}, Point{0.2, 0.8}, Point{0.8, 0.8}};
    const QImage frame =
        canvas.place(CanvasPicture::whole(filled(QSize(1000, 500), Qt::red), QSize(1000, 500)),
                     nullptr,
                     camera);
    // The canvas (content inset 6 %) shrinks to 60 % around the centre.
    const double left = 200 + 0.6 * 60, right = 200 + 0.6 * 940;
    const double top = 100 + 0.6 * 30, bottom = 100 + 0.6 * 470;
    EXPECT_TRUE(near(colourAt(frame, 500, 250), Qt::red, 0));
    EXPECT_TRUE(near(colourAt(frame, int(left) + 3, 250), Qt::red, 0));
    EXPECT_TRUE(near(colourAt(frame, int(right) + 3, 250).toRgb(), Qt::white, 120));
    EXPECT_LT(colourAt(frame, int(right) + 2, 250).red(), 250);
    // The shadow below is darker than the one above; the paint far away is untouched.
    EXPECT_LT(colourAt(frame, 500, int(bottom) + 5).red(),
              colourAt(frame, 500, int(top) - 5).red());
    EXPECT_TRUE(near(colourAt(frame, 20, 20), Qt::white, 0));
    EXPECT_TRUE(near(colourAt(frame, 100, 250), Qt::white, 0));
}

} // namespace
} // namespace kestio
