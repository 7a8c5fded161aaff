#include <KestioCapture/CaptureLayers.h>

#include <gtest/gtest.h>

namespace kestio {
namespace {

constexpr int W = 100;
constexpr int H = 80;

QImage filled(QColor colour, QRect area)
{
    QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            image.setPixelColor(x, y, colour);
        }
    }
    return image;
}

// Fractions of the canvas for a pixel rectangle.
Rect unit(QRect r)
{
    return Rect(double(r.x()) / W,
                double(r.y()) / H,
                double(r.width()) / W,
                double(r.height()) / H);
}

struct Probe
{
    QPoint at;
    QRgb expected;
};

struct LayerCase
{
    const char *name;
    bool withTarget;
    std::map<std::uint32_t, QRect> targets;
    std::set<std::uint32_t> inFront;
    std::vector<Probe> probes;
};

const QRect recorded(10, 10, 50, 40);   // the primary's window
const QRect behindRect(40, 30, 50, 40); // a target window overlapping it
const QRect frontRect(0, 40, 30, 30);   // another one over its lower left corner
const QRect apart(70, 0, 30, 20);       // one beside it

const QRgb grey = qRgb(33, 33, 33);
const QRgb red = qRgb(255, 0, 0);
const QRgb blue = qRgb(0, 0, 255);

class CaptureLayersCases : public ::testing::TestWithParam<LayerCase>
{};

TEST_P(CaptureLayersCases, LaysThePicturesInScreenOrder)
{
    const LayerCase &c = GetParam();
    const QImage primary = filled(Qt::red, recorded);
    QImage target(W, H, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    CaptureWindowState state;
    state.sourceExists = true;
    state.windowBounds = unit(recorded);
    for (const auto &[id, r] : c.targets) {
        state.targets[id] = unit(r);
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                target.setPixelColor(x, y, Qt::blue);
            }
        }
    }
    state.inFront = c.inFront;
    const QImage out = CaptureLayers::compose(primary, c.withTarget ? &target : nullptr, state);
    ASSERT_EQ(out.size(), primary.size());
    for (const Probe &p : c.probes) {
        SCOPED_TRACE(::testing::Message() << c.name << " at " << p.at.x() << "," << p.at.y());
        EXPECT_EQ(out.pixel(p.at), p.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    CaptureLayersCases,
    ::testing::Values(
        // Without a target picture: the primary over grey, whatever the state says.
        LayerCase{"no target", false, {{1, behindRect}}, {}, {{{20, 20}, red}, {{80, 70}, grey}}},
        // Empty targets: the target picture over the primary.
        LayerCase{"over", true, {}, {}, {{{20, 20}, red}, {{5, 5}, grey}}},
        // A window behind and overlapping puts the recorded window on top.
        LayerCase{"behind",
                  true,
                  {{1, behindRect}},
                  {},
                  {{{50, 40}, red}, {{80, 60}, blue}, {{5, 5}, grey}}},
        // A second window in front shows again, but only inside the recorded window; the
        // piece sits at minY (top-left origin), not mirrored.
        LayerCase{"front piece",
                  true,
                  {{1, behindRect}, {2, frontRect}},
                  {2},
                  {{{15, 45}, blue}, {{15, 15}, red}, {{5, 60}, blue}, {{50, 40}, red}}},
        // An in-front window that does not meet the recorded one adds nothing.
        LayerCase{"front apart",
                  true,
                  {{1, behindRect}, {3, apart}},
                  {3},
                  {{{50, 40}, red}, {{80, 10}, blue}}},
        // A target behind but apart leaves the target picture on top.
        LayerCase{"behind apart", true, {{3, apart}}, {}, {{{80, 10}, blue}, {{20, 20}, red}}}),
    [](const auto &param) {
        std::string n = param.param.name;
        for (char &ch : n) {
            if (ch == ' ') {
                ch = '_';
            }
        }
        return n;
    });

TEST(CaptureLayers, BaseGreyIs33)
{
    EXPECT_EQ(CaptureLayers::baseGrey, 33); // round(0.13 · 255) = round(33.15)
}

} // namespace
} // namespace kestio
