#include <KestioDomain/ExportOptions.h>

#include <gtest/gtest.h>

namespace kestio {
namespace {

using C = ExportClarity;

TEST(ExportOptionsTest, RawValuesAndDefaults)
{
    EXPECT_EQ(rawValue(ExportFormat::Mp4), "mp4");
    EXPECT_EQ(rawValue(ExportFormat::Gif), "gif");
    EXPECT_EQ(exportFormatFromRawValue("gif"), ExportFormat::Gif);
    EXPECT_EQ(exportFormatFromRawValue("MP4"), std::nullopt);
    EXPECT_EQ(defaultClarity(ExportFormat::Mp4), C::Original);
    EXPECT_EQ(defaultClarity(ExportFormat::Gif), C::LongEdge640);

    const int raws[] = {100, 75, 50, 960, 640, 480, 320};
    const std::optional<int> limits[] = {{}, {}, {}, 960, 640, 480, 320};
    for (std::size_t i = 0; i < kAllExportClarities.size(); ++i) {
        EXPECT_EQ(rawValue(kAllExportClarities[i]), raws[i]);
        EXPECT_EQ(exportClarityFromRawValue(raws[i]), kAllExportClarities[i]);
        EXPECT_EQ(longEdgeLimit(kAllExportClarities[i]), limits[i]);
    }
    EXPECT_EQ(exportClarityFromRawValue(90), std::nullopt);

    EXPECT_EQ(rawValue(GIFPreviewDuration::Five), 5);
    EXPECT_EQ(rawValue(GIFPreviewDuration::Ten), 10);
    EXPECT_EQ(rawValue(GIFPreviewDuration::Fifteen), 15);
    EXPECT_EQ(gifPreviewDurationFromRawValue(10), GIFPreviewDuration::Ten);
    EXPECT_EQ(gifPreviewDurationFromRawValue(20), std::nullopt);
}

struct Golden
{
    Size source;
    Size sizes[6]; // threeQuarters, half, longEdge960, 640, 480, 320
    std::vector<ExportClarity> gifOptions;
};

TEST(ExportOptionsTest, GoldenSizesAndGifOptions)
{
    const Golden rows[] = {
        {{1920, 1080},
         {{1440, 810}, {960, 540}, {960, 540}, {640, 360}, {480, 270}, {320, 180}},
         {C::Original, C::ThreeQuarters, C::Half, C::LongEdge640, C::LongEdge480, C::LongEdge320}},
        {{1366, 768},
         {{1024, 576}, {684, 384}, {960, 540}, {640, 360}, {480, 270}, {320, 180}},
         {C::Original,
          C::ThreeQuarters,
          C::LongEdge960,
          C::Half,
          C::LongEdge640,
          C::LongEdge480,
          C::LongEdge320}},
        {{960, 540},
         {{720, 406}, {480, 270}, {960, 540}, {640, 360}, {480, 270}, {320, 180}},
         {C::Original, C::ThreeQuarters, C::LongEdge640, C::Half, C::LongEdge320}},
        {{400, 300},
         {{300, 226}, {200, 150}, {400, 300}, {400, 300}, {400, 300}, {320, 240}},
         {C::Original, C::LongEdge320, C::ThreeQuarters, C::Half}},
    };
    for (const Golden &row : rows) {
        SCOPED_TRACE(testing::Message() << row.source.width << "x" << row.source.height);
        EXPECT_EQ(pixelSize(C::Original, row.source), row.source);
        for (std::size_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(rawValue(kAllExportClarities[i + 1]));
            const Size size = pixelSize(kAllExportClarities[i + 1], row.source);
            EXPECT_EQ(size.width, row.sizes[i].width);
            EXPECT_EQ(size.height, row.sizes[i].height);
        }
        EXPECT_EQ(clarityOptions(ExportFormat::Gif, row.source), row.gifOptions);
        EXPECT_EQ(clarityOptions(ExportFormat::Mp4, row.source),
                  (std::vector<ExportClarity>{C::Original, C::ThreeQuarters, C::Half}));
    }
}

TEST(ExportOptionsTest, EdgeSizes)
{
    const struct
    {
        ExportClarity clarity;
        Size source;
        Size expected;
    } rows[] = {
        {C::LongEdge960, {960, 540}, {960, 540}},
        {C::LongEdge960, {961, 541}, {960, 540}},
        {C::ThreeQuarters, {960, 540}, {720, 406}},
        {C::Half, {1366, 768}, {684, 384}},
        {C::LongEdge640, {3000, 10}, {640, 2}},
        {C::LongEdge640, {10, 3000}, {2, 640}},
        {C::Original, {641, 481}, {641, 481}},
        {C::LongEdge960, {641, 481}, {641, 481}},
        {C::Half, {2, 2}, {2, 2}},
        {C::Half, {3, 3}, {2, 2}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << rawValue(row.clarity) << " " << row.source.width << "x"
                                        << row.source.height);
        const Size size = pixelSize(row.clarity, row.source);
        EXPECT_EQ(size.width, row.expected.width);
        EXPECT_EQ(size.height, row.expected.height);
    }
    EXPECT_EQ(clarityOptions(ExportFormat::Gif, {2, 2}), std::vector<ExportClarity>{C::Original});
    EXPECT_EQ(clarityOptions(ExportFormat::Mp4, {2, 2}).size(), 3u);
}

} // namespace
} // namespace kestio
