#include "KitTesting.h"

#include <KestioTestSupport/TempDir.h>
#include <KestioViews/MovieExportPanel.h>

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace kestio::test {
namespace {

class MovieExportPanelTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        AppLanguage::setTranslationsFolder(QStringLiteral(KESTIO_TRANSLATIONS_DIR));
    }

    static QStringList items(QComboBox *box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i) {
            texts << box->itemText(i);
        }
        return texts;
    }

    static void pick(QComboBox *box, int index)
    {
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }
};

TEST_F(MovieExportPanelTest, TitlesTheClaritiesInTheInterfaceLanguage)
{
    struct Case
    {
        const char *language;
        Size size;
        QStringList mp4;
        QStringList gif;
        QString duration;
    };
    const Case cases[] = {
        {"zh-Hans",
         {1920, 1080},
         {QStringLiteral("原始，目标分辨率 1920 × 1080"),
          QStringLiteral("75%，目标分辨率 1440 × 810"),
          QStringLiteral("50%，目标分辨率 960 × 540")},
         {QStringLiteral("原始，目标分辨率 1920 × 1080"),
          QStringLiteral("75%，目标分辨率 1440 × 810"),
          QStringLiteral("50%，目标分辨率 960 × 540"),
          QStringLiteral("640 × 360"),
          QStringLiteral("480 × 270"),
          QStringLiteral("320 × 180")},
         QStringLiteral("前 5 秒")},
        {"en",
         {1280, 720},
         {QStringLiteral("Original, target resolution 1280 × 720"),
          QStringLiteral("75%, target resolution 960 × 540"),
          QStringLiteral("50%, target resolution 640 × 360")},
         {QStringLiteral("Original, target resolution 1280 × 720"),
          QStringLiteral("75%, target resolution 960 × 540"),
          QStringLiteral("50%, target resolution 640 × 360"),
          QStringLiteral("480 × 270"),
          QStringLiteral("320 × 180")},
         QStringLiteral("First 5 s")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        storeSetting(AppLanguage::preferenceKey, QString::fromLatin1(c.language));
        MovieExportPanel panel(c.size);
        EXPECT_EQ(items(panel.formats()).first(), QStringLiteral("MP4"));
        EXPECT_EQ(items(panel.qualities()), c.mp4);
        EXPECT_EQ(panel.durations()->itemText(0), c.duration);
        pick(panel.formats(), 1);
        EXPECT_EQ(items(panel.qualities()), c.gif);
    }
}

TEST_F(MovieExportPanelTest, RemembersTheClarityPerFormatAndSelectsTheDefaultsSize)
{
    MovieExportPanel panel({1280, 720});
    EXPECT_EQ(panel.qualities()->currentIndex(), 0);
    pick(panel.formats(), 1);
    // longEdge640 is the half size here, which GIF lists once.
    EXPECT_EQ(panel.qualities()->currentText(), QStringLiteral("50%，目标分辨率 640 × 360"));
    pick(panel.formats(), 0);
    EXPECT_EQ(panel.qualities()->currentIndex(), 0);

    pick(panel.qualities(), 2);
    pick(panel.formats(), 1);
    pick(panel.qualities(), 4);
    pick(panel.formats(), 0);
    EXPECT_EQ(panel.qualities()->currentIndex(), 2);
    pick(panel.formats(), 1);
    EXPECT_EQ(panel.qualities()->currentIndex(), 4);
}

TEST_F(MovieExportPanelTest, TheNameFollowsTheFormat)
{
    MovieExportPanel panel({1920, 1080});
    // Qt's own name field, which the panel rewrites: pinned, a Qt update could rename it.
    QLineEdit *name = panel.fileDialog()->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    ASSERT_EQ(panel.nameEdit(), name);
    EXPECT_EQ(name->text(), QStringLiteral("产品演示.mp4"));
    struct Case
    {
        QString typed;
        int format;
        QString name;
    };
    const Case cases[] = {
        {QStringLiteral("Demo.MP4"), 1, QStringLiteral("Demo.gif")},
        {QStringLiteral("demo.mov"), 1, QStringLiteral("demo.mov.gif")},
        {QStringLiteral("demo"), 1, QStringLiteral("demo.gif")},
        {QStringLiteral("demo"), 0, QStringLiteral("demo.mp4")},
        {QStringLiteral("x.gif"), 0, QStringLiteral("x.mp4")},
    };
    for (const Case &c : cases) {
        pick(panel.formats(), 1 - c.format);
        name->setText(c.typed);
        pick(panel.formats(), c.format);
        EXPECT_EQ(name->text(), c.name) << c.typed.toStdString();
        EXPECT_EQ(MovieExportPanel::nameFor(c.typed, kAllExportFormats[std::size_t(c.format)]),
                  c.name);
    }
}

TEST_F(MovieExportPanelTest, TheLengthRowShowsOnlyForGif)
{
    MovieExportPanel panel({1920, 1080});
    panel.resize(900, 600);
    ASSERT_TRUE(showAndWait(&panel));
    EXPECT_FALSE(panel.showsDuration());
    for (const bool dark : {false, true}) {
        (dark ? StudioTheme::dark() : StudioTheme::light()).apply();
        QApplication::processEvents();
        saveArtifact(grabbed(&panel),
                     QStringLiteral("export-panel-mp4-%1")
                         .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
    pick(panel.formats(), 1);
    EXPECT_TRUE(panel.showsDuration());
    for (const bool dark : {false, true}) {
        (dark ? StudioTheme::dark() : StudioTheme::light()).apply();
        QApplication::processEvents();
        saveArtifact(grabbed(&panel),
                     QStringLiteral("export-panel-gif-%1")
                         .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
    pick(panel.formats(), 0);
    EXPECT_FALSE(panel.showsDuration());
}

TEST_F(MovieExportPanelTest, ConfirmingForcesTheExtensionAndAsksBeforeReplacingAnotherFile)
{
    TempDir dir;
    const QString folder = QString::fromStdString(dir.path().string());
    QFile existing(folder + QStringLiteral("/x.mp4"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    MovieExportPanel panel({1920, 1080});
    std::vector<QString> asked;
    bool replace = false;
    panel.setReplaceQuestion([&](const QString &path) {
        asked.push_back(path);
        return replace;
    });
    pick(panel.qualities(), 1);
    panel.confirm(folder + QStringLiteral("/x.gif"));
    ASSERT_EQ(asked.size(), 1U);
    EXPECT_EQ(asked[0], folder + QStringLiteral("/x.mp4"));
    EXPECT_FALSE(panel.destination());
    EXPECT_NE(panel.result(), QDialog::Accepted);

    replace = true;
    panel.confirm(folder + QStringLiteral("/x.gif"));
    ASSERT_TRUE(panel.destination());
    EXPECT_EQ(panel.destination()->url, dir.path() / "x.mp4");
    EXPECT_EQ(panel.destination()->clarity, ExportClarity::ThreeQuarters);
    EXPECT_EQ(panel.destination()->gifDuration, GIFPreviewDuration::Five);
    // The next panel starts where this export went.
    EXPECT_EQ(MovieExportPanel::startFolder(), folder);

    // The name the user confirmed themselves is not asked about again.
    MovieExportPanel gif({1920, 1080});
    gif.setReplaceQuestion([&](const QString &path) {
        asked.push_back(path);
        return false;
    });
    pick(gif.formats(), 1);
    pick(gif.durations(), 2);
    gif.confirm(folder + QStringLiteral("/y.gif"));
    ASSERT_TRUE(gif.destination());
    EXPECT_EQ(gif.destination()->url, dir.path() / "y.gif");
    EXPECT_EQ(gif.destination()->clarity, ExportClarity::LongEdge640);
    EXPECT_EQ(gif.destination()->gifDuration, GIFPreviewDuration::Fifteen);
    EXPECT_EQ(asked.size(), 2U);
}

TEST_F(MovieExportPanelTest, CancellingAnswersNone)
{
    MovieExportPanel panel({1920, 1080});
    QTimer::singleShot(0, &panel, [&panel] { panel.fileDialog()->reject(); });
    EXPECT_FALSE(panel.chooseDestination());
}

} // namespace
} // namespace kestio::test
