#include "StudioEditingTesting.h"

#include <KestioDomain/Failure.h>
#include <KestioPresentation/BackgroundPhoto.h>
#include <KestioTestSupport/TempDir.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>

namespace kestio::test {
namespace {

const QString kCorruptText = QStringLiteral("无法打开该文件，因为它的格式不正确。");

QImage decodePng(const std::vector<std::uint8_t> &png)
{
    QImage image;
    image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG");
    return image;
}

// A picture whose left half is red and right half blue.
QImage halves(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width / 2; ++x) {
            image.setPixel(x, y, qRgb(255, 0, 0));
        }
    }
    return image;
}

void writeBytes(const std::filesystem::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A BMP header declaring width × height pixels, with no pixels behind it.
std::string bmpHeader(std::int32_t width, std::int32_t height)
{
    std::string bytes(54, '\0');
    auto put = [&](std::size_t at, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
        }
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, 54, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    return bytes;
}

class BackgroundPhotoTest : public ::testing::Test
{
protected:
    TempDir dir;
};

TEST_F(BackgroundPhotoTest, AnOrientedPhotoIsStoredUpright)
{
    const std::filesystem::path path = dir / "rotated.jpg";
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(halves(80, 40).save(&buffer, "JPEG", 95));
    }
    // An Exif segment right after the start marker: one tag, orientation 6, shown turned a
    // quarter clockwise.
    const char exif[] = "\xFF\xE1\x00\x22"
                        "Exif\0\0"
                        "MM\x00\x2A\x00\x00\x00\x08"
                        "\x00\x01"
                        "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
                        "\x00\x00\x00\x00";
    jpeg.insert(2, QByteArray(exif, sizeof(exif) - 1));
    writeBytes(path, jpeg.toStdString());
    {
        QImageReader check(QString::fromStdString(path.string()));
        ASSERT_EQ(check.transformation(), QImageIOHandler::TransformationRotate90);
    }
    const QImage image = decodePng(BackgroundPhoto::load(path));
    ASSERT_EQ(image.size(), QSize(40, 80));
    // The left (red) half is on top once turned upright.
    EXPECT_GT(qRed(image.pixel(20, 10)), 200);
    EXPECT_LT(qBlue(image.pixel(20, 10)), 60);
    EXPECT_GT(qBlue(image.pixel(20, 70)), 200);
}

TEST_F(BackgroundPhotoTest, TheLongSideIsHeldAt4096)
{
    const std::pair<QSize, QSize> cases[] = {{{5000, 100}, {4096, 82}},
                                             {{100, 5000}, {82, 4096}},
                                             {{300, 200}, {300, 200}}};
    for (const auto &[size, stored] : cases) {
        SCOPED_TRACE(size.width());
        const std::filesystem::path path = dir / "wide.png";
        ASSERT_TRUE(
            halves(size.width(), size.height()).save(QString::fromStdString(path.string())));
        EXPECT_EQ(decodePng(BackgroundPhoto::load(path)).size(), stored);
    }
}

TEST_F(BackgroundPhotoTest, UnreadableAndAbsurdFilesAreCorrupt)
{
    writeBytes(dir / "bomb.bmp", bmpHeader(100000, 100000));
    writeBytes(dir / "text.png", "not a picture");
    for (const char *name : {"bomb.bmp", "text.png", "missing.png"}) {
        SCOPED_TRACE(name);
        const auto started = std::chrono::steady_clock::now();
        try {
            BackgroundPhoto::load(dir / name);
            ADD_FAILURE() << "loaded";
        } catch (const BackgroundPhotoError &error) {
            EXPECT_EQ(error.kind(), BackgroundPhotoError::Kind::CorruptFile);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    }
}

class StudioAppearanceTest : public EditorFixture
{
protected:
    std::filesystem::path picture(const std::string &name)
    {
        const std::filesystem::path path = dir / name;
        EXPECT_TRUE(halves(64, 32).save(QString::fromStdString(path.string())));
        return path;
    }

    void waitForImport()
    {
        for (int i = 0; i < 500 && model->importingBackground(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            settle();
        }
    }

    TempDir dir;
};

TEST_F(StudioAppearanceTest, EveryPickOfTheSameImageCommits)
{
    openReady(4);
    shell->chosen = {picture("photo.png")};
    for (int pick = 1; pick <= 2; ++pick) {
        model->chooseBackgroundImage();
        EXPECT_TRUE(model->importingBackground());
        waitForImport();
        EXPECT_FALSE(model->importingBackground());
        EXPECT_EQ(probe->undoCount(), static_cast<std::size_t>(pick));
    }
    ASSERT_EQ(shell->panels.size(), 2U);
    EXPECT_EQ(shell->panels[0].prompt, QStringLiteral("使用图片"));
    EXPECT_FALSE(shell->panels[0].allowsMultipleSelection);
    EXPECT_TRUE(shell->panels[0].mimeTypes.contains(QStringLiteral("image/png")));
    EXPECT_TRUE(shell->panels[0].mimeTypes.contains(QStringLiteral("image/jpeg")));
    EXPECT_FALSE(shell->panels[0].mimeTypes.contains(QStringLiteral("audio/mpeg")));
    const auto *image =
        std::get_if<MovieBackground::Image>(&model->timeline()->appearance().background.value);
    ASSERT_TRUE(image);
    EXPECT_EQ(decodePng(image->image.pixels()).size(), QSize(64, 32));
}

TEST_F(StudioAppearanceTest, ABrokenImageShowsTheCorruptFileText)
{
    openReady(4);
    writeBytes(dir / "broken.png", "nope");
    shell->chosen = {dir / "broken.png"};
    model->chooseBackgroundImage();
    waitForImport();
    EXPECT_EQ(model->notice(), kCorruptText);
    EXPECT_EQ(probe->undoCount(), 0U);
}

TEST_F(StudioAppearanceTest, ALateImageForAnotherTakeIsDroppedQuietly)
{
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken);
        openReady(4);
        writeBytes(dir / "broken.png", "nope");
        shell->chosen = {broken ? dir / "broken.png" : picture("photo.png")};
        model->chooseBackgroundImage();
        probe->reset(StudioModel::Stage::Library);
        openReady(5);
        waitForImport();
        EXPECT_FALSE(model->importingBackground());
        EXPECT_FALSE(model->notice());
        EXPECT_EQ(probe->undoCount(), 0U);
        probe->reset(StudioModel::Stage::Library);
    }
}

TEST_F(StudioAppearanceTest, ACancelledPanelImportsNothing)
{
    openReady(4);
    model->chooseBackgroundImage();
    model->chooseBackgroundMusic();
    EXPECT_FALSE(model->importingBackground());
    EXPECT_FALSE(model->importingMusic());
    ASSERT_EQ(shell->panels.size(), 2U);
    EXPECT_EQ(shell->panels[1].prompt, QStringLiteral("使用音乐"));
    EXPECT_TRUE(shell->panels[1].mimeTypes.contains(QStringLiteral("audio/mpeg")));
    EXPECT_FALSE(shell->panels[1].mimeTypes.contains(QStringLiteral("image/png")));
}

TEST_F(StudioAppearanceTest, MusicIsCopiedBesideTheTakeAndCommitted)
{
    openReady(4);
    copyGate.hold();
    QCoro::Task<bool> first = model->applyBackgroundMusic("/music/song.m4a");
    settle();
    EXPECT_TRUE(model->importingMusic());
    EXPECT_FALSE(wait(model->applyBackgroundMusic("/music/other.m4a")));
    EXPECT_EQ(copies.size(), 1U);
    copyGate.release();
    EXPECT_TRUE(wait(std::move(first)));
    EXPECT_FALSE(model->importingMusic());
    ASSERT_EQ(copies.size(), 1U);
    EXPECT_EQ(copies[0].second, model->take()->url.parent_path());
    EXPECT_EQ(model->timeline()->backgroundMusicURL(),
              model->take()->url.parent_path() / "copy1" / "song.m4a");
    EXPECT_EQ(probe->undoCount(), 1U);
    model->setBackgroundMusic(model->timeline()->backgroundMusicURL());
    EXPECT_EQ(probe->undoCount(), 1U);
    model->setBackgroundMusic(std::nullopt);
    EXPECT_FALSE(model->timeline()->backgroundMusicURL());
    EXPECT_EQ(probe->undoCount(), 2U);
}

TEST_F(StudioAppearanceTest, AFailedCopyIsNoticedOnlyWhileItsTokenHolds)
{
    openReady(4);
    copyGate.failWith(Failure("not audio"));
    EXPECT_FALSE(wait(model->applyBackgroundMusic("/music/song.txt")));
    EXPECT_EQ(model->notice(), QStringLiteral("not audio"));
    EXPECT_FALSE(model->importingMusic());

    model->setNotice(std::nullopt);
    copyGate.hold();
    QCoro::Task<bool> late = model->applyBackgroundMusic("/music/song.txt");
    settle();
    probe->reset(StudioModel::Stage::Library);
    copyGate.release();
    EXPECT_FALSE(wait(std::move(late)));
    EXPECT_FALSE(model->notice());
    EXPECT_FALSE(model->importingMusic());
}

TEST_F(StudioAppearanceTest, OriginalAudioIsClampedAndToggled)
{
    openReady(4);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::pair<double, double> levels[] = {{0.5, 0.5},
                                                {1.7, 1},
                                                {-0.2, 0},
                                                {nan, 1},
                                                {0.25, 0.25}};
    for (const auto &[level, stored] : levels) {
        SCOPED_TRACE(level);
        model->updateOriginalAudio(level);
        EXPECT_EQ(model->timeline()->originalAudio(), stored);
    }
    const std::pair<double, double> toggles[] = {{0.25, 0}, {0, 1}, {1, 0}};
    for (const auto &[before, after] : toggles) {
        SCOPED_TRACE(before);
        model->updateOriginalAudio(before);
        model->toggleOriginalAudio();
        EXPECT_EQ(model->timeline()->originalAudio(), after);
    }
}

TEST_F(StudioAppearanceTest, AppearanceChangesCommitOnlyWhenTheyChangeSomething)
{
    openReady(4);
    const MovieBackground solid = MovieBackground::solid(MovieColor{0.13, 0.12, 0.2});
    model->updateAppearance([&](MovieAppearance &a) { a.background = solid; });
    EXPECT_EQ(model->timeline()->appearance().background, solid);
    EXPECT_EQ(probe->undoCount(), 1U);
    model->updateAppearance([&](MovieAppearance &a) { a.background = solid; });
    EXPECT_EQ(probe->undoCount(), 1U);
    model->updateAppearance([](MovieAppearance &a) { a.showKeys = !a.showKeys; });
    EXPECT_EQ(probe->undoCount(), 2U);
}

} // namespace
} // namespace kestio::test
