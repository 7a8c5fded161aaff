#include "SetupTesting.h"

#include <KestioViews/RecordingSetupView.h>
#include <KestioViews/SearchableSourcePicker.h>
#include <KestioViews/SetupPreview.h>
#include <KestioViews/SourceControls.h>
#include <KestioViews/StudioTheme.h>
#include <KestioViews/StudioViewServices.h>

#include <QComboBox>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

namespace kestio::test {
namespace {

// A still that looks like a captured window: a title bar, text lines, a button.
QImage capturedStill()
{
    QImage still(1280, 800, QImage::Format_RGB32);
    QPainter painter(&still);
    QLinearGradient sky(0, 0, 0, 800);
    sky.setColorAt(0, QColor(0x2B, 0x3A, 0x55));
    sky.setColorAt(1, QColor(0x12, 0x18, 0x24));
    painter.fillRect(still.rect(), sky);
    painter.fillRect(QRect(0, 0, 1280, 48), QColor(0xDD, 0xDD, 0xDD));
    painter.setPen(QColor(0x9C, 0xF0, 0x9C));
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(28);
    painter.setFont(mono);
    for (int line = 0; line < 12; ++line) {
        painter.drawText(40,
                         110 + line * 48,
                         QStringLiteral("user@host:~$ make -j6 target-%1").arg(line));
    }
    return still;
}

QIcon dotIcon(const QColor &colour)
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(4, 4, 56, 56), 14, 14);
    return QIcon(pixmap);
}

class RecordingSetupScreenshotTest : public SetupFixture
{
protected:
    void SetUp() override
    {
        SetupFixture::SetUp();
        services.canCaptureScreen = [this] {
            return canCapture;
        };
        services.applicationIcon = [](std::int32_t pid) {
            return dotIcon(pid == 100 ? QColor(0x3B, 0x82, 0xF6) : QColor(0x10, 0xB9, 0x81));
        };
    }
    void TearDown() override
    {
        delete window;
        StudioTheme::light().apply();
        SetupFixture::TearDown();
    }

    void open()
    {
        window = new QWidget;
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        screen = new RecordingSetupView(*model, services, preview, {}, window);
        layout->addWidget(screen, 1);
        layout->addWidget(new RecordingActionBar(*model, window));
        window->resize(1000, 640);
        ASSERT_TRUE(showAndWait(window, QSize(1000, 640)));
        settle();
    }

    // Light, dark, and both at scale 2.
    void shoot(const QString &name, QWidget *what)
    {
        for (const bool dark : {false, true}) {
            (dark ? StudioTheme::dark() : StudioTheme::light()).apply();
            settle();
            const QString shade = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
            const QImage shot = grabbed(what);
            saveArtifact(shot, name + shade);
            saveArtifact(renderedAt(what, 2.0), name + shade + QStringLiteral("-scale2"));
            EXPECT_FALSE(shot.isNull());
        }
        StudioTheme::light().apply();
        settle();
    }

    StudioViewServices services;
    SetupPreview preview;
    bool canCapture = true;
    QWidget *window = nullptr;
    RecordingSetupView *screen = nullptr;
};

TEST_F(RecordingSetupScreenshotTest, WithoutACatalog)
{
    canCapture = false;
    model->newRecording();
    open();
    shoot(QStringLiteral("setup-no-catalog"), window);
    EXPECT_FALSE(screen->sourceControls()->displayPicker()->isVisible());
}

TEST_F(RecordingSetupScreenshotTest, WithAChosenWindowsPreview)
{
    model->newRecording();
    open();
    model->setWindowID(11);
    model->setTargetPID(102);
    model->setShowKeys(true);
    model->setCanReadControls(false);
    stills.answers.push_back({capturedStill(), nullptr});
    screen->requestPreview();
    settle();
    ASSERT_TRUE(screen->well()->showsImage());
    screen->sourceControls()->permissionGroup()->setExpanded(true);
    shoot(QStringLiteral("setup-preview"), window);
}

TEST_F(RecordingSetupScreenshotTest, WhileRecording)
{
    model->newRecording();
    open();
    model->setWindowID(10);
    wait(model->start());
    settle();
    ASSERT_EQ(model->stage(), StudioModel::Stage::Recording);
    shoot(QStringLiteral("setup-recording"), window);
}

TEST_F(RecordingSetupScreenshotTest, WithAPickerOpenOnAQuery)
{
    sources->listed.windows.push_back({12, 101, "Résumé draft", "终端", 1});
    sources->listed.windows.push_back({13, 100, "<b>x</b>", "Code", 1});
    model->newRecording();
    open();
    model->setWindowID(10);
    SearchableSourcePicker *picker = screen->sourceControls()->windowPicker();
    picker->open();
    ASSERT_TRUE(picker->isOpen());
    shoot(QStringLiteral("setup-picker-open"), picker->menu());
    QTest::keyClicks(picker->menu()->searchField(), QStringLiteral("resume"));
    EXPECT_EQ(picker->menu()->matches().size(), 1u);
    shoot(QStringLiteral("setup-picker-query"), picker->menu());
    QTest::keyClicks(picker->menu()->searchField(), QStringLiteral(" zzz"));
    shoot(QStringLiteral("setup-picker-no-match"), picker->menu());
}

} // namespace
} // namespace kestio::test
