#include <KestioCapture/ApplicationIcons.h>

#include <gtest/gtest.h>

#include <vector>

namespace kestio {
namespace {

TEST(WindowIconData, TheLargestWholeIconIsKeptAndMalformedDataEndsTheWalk)
{
    constexpr std::uint32_t red = 0xFFFF0000u;
    constexpr std::uint32_t blue = 0x800000FFu;
    struct Case
    {
        const char *name;
        std::vector<std::uint32_t> longs;
        QSize size;
    };
    const Case cases[] = {
        {"nothing", {}, QSize(0, 0)},
        {"one icon", {1, 1, red}, QSize(1, 1)},
        {"the larger of two", {1, 1, red, 2, 1, blue, blue}, QSize(2, 1)},
        {"the larger comes first", {2, 1, blue, blue, 1, 1, red}, QSize(2, 1)},
        {"a short pixel run", {2, 2, red, red, red}, QSize(0, 0)},
        {"a zero side", {0, 5, red, 1, 1, red}, QSize(0, 0)},
        {"a side over 1024", {2000, 1, red}, QSize(0, 0)},
        {"a whole icon, then garbage", {1, 1, red, 9, 9, red}, QSize(1, 1)},
        {"a lone width", {1, 1, red, 7}, QSize(1, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ApplicationIcons::largestIcon(c.longs).size(), c.size);
    }
    const QImage icon = ApplicationIcons::largestIcon(std::vector<std::uint32_t>{2, 1, red, blue});
    EXPECT_EQ(icon.pixel(0, 0), red);
    // Non-premultiplied ARGB, as the property holds it.
    EXPECT_EQ(icon.pixel(1, 0), blue);
}

} // namespace
} // namespace kestio
