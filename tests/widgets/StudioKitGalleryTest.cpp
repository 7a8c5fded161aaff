#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioListEmptyState.h>
#include <KestioViews/StudioPreviewWell.h>
#include <KestioViews/StudioScrollView.h>
#include <KestioViews/StudioSecondaryButtonStyle.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioTheme.h>
#include <KestioViews/StudioWorkspaceTitle.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace kestio {
namespace {

// Swatches of every adaptive colour and the new-recording gradient, painted on demand.
class Swatches final : public QWidget
{
public:
    Swatches()
    {
        setMinimumSize(420, 64);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QColor colours[] = {StudioStyle::canvas(),
                                  StudioStyle::panel(),
                                  StudioStyle::well(),
                                  StudioStyle::accent(),
                                  StudioStyle::actionFill(),
                                  StudioStyle::primaryLabel(),
                                  StudioStyle::secondaryLabel(),
                                  StudioStyle::tertiaryLabel()};
        int x = 0;
        for (const QColor &colour : colours) {
            painter.setPen(QPen(StudioStyle::hairline(), 1));
            painter.setBrush(colour);
            painter.drawRoundedRect(QRectF(x + 0.5, 0.5, 40, 40), 8, 8);
            x += 46;
        }
        const QRectF tile(x, 0.5, 120, 60);
        painter.setPen(Qt::NoPen);
        painter.setBrush(StudioStyle::newRecordingBackground(tile));
        painter.drawRoundedRect(tile, 12, 12);
    }
};

QWidget *gallery()
{
    auto *window = new QWidget;
    window->setAutoFillBackground(true);
    window->setWindowTitle(QStringLiteral("Kestio kit"));
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *back = new QPushButton(StudioIcon::named(QStringLiteral("chevron.backward")), QString());
    header->addWidget(back);
    header->addWidget(new StudioWorkspaceTitle(
        "剪辑工作台",
        QStringLiteral("产品演示 2026-12-19 第二版，含开场与结尾的完整录制")));
    auto *record =
        new QPushButton(StudioIcon::named(QStringLiteral("plus")), QStringLiteral("新录制"));
    header->addWidget(record);
    header->addStretch(1);
    auto *settings = new QPushButton(StudioIcon::named(QStringLiteral("gearshape")), QString());
    header->addWidget(settings);
    auto *disabled = new QPushButton(QStringLiteral("停用"));
    disabled->setEnabled(false);
    header->addWidget(disabled);
    auto *exportButton = studioPrimaryAction(new QPushButton(
        StudioIcon::named(QStringLiteral("square.and.arrow.up"), [] { return QColor(Qt::white); }),
        QStringLiteral("导出")));
    header->addWidget(exportButton);
    layout->addLayout(header);

    layout->addWidget(new Swatches);

    auto *fonts = new QHBoxLayout;
    const std::pair<StudioStyle::TextStyle, const char *> styles[] = {
        {StudioStyle::TextStyle::Title, "标题 Title"},
        {StudioStyle::TextStyle::Title2, "标题二 Title 2"},
        {StudioStyle::TextStyle::Headline, "小节 Headline"},
        {StudioStyle::TextStyle::Body, "正文 Body 0123456789"},
        {StudioStyle::TextStyle::Callout, "说明 Callout 00:12.40"},
        {StudioStyle::TextStyle::Subheadline, "副标题 Subheadline"},
        {StudioStyle::TextStyle::Caption, "注释 Caption"},
    };
    for (const auto &[style, text] : styles) {
        auto *label = new QLabel(QString::fromUtf8(text));
        label->setFont(StudioStyle::font(style));
        fonts->addWidget(label);
    }
    fonts->addStretch(1);
    layout->addLayout(fonts);

    auto *icons = new QGridLayout;
    icons->setSpacing(6);
    const QStringList names = StudioIcon::names();
    for (int i = 0; i < names.size(); ++i) {
        auto *icon = new QToolButton;
        icon->setAutoRaise(true);
        icon->setFocusPolicy(Qt::NoFocus);
        icon->setIconSize(QSize(18, 18));
        icon->setToolTip(names[i]);
        icon->setIcon(StudioIcon::named(names[i],
                                        i % 5 == 0 ? StudioIcon::Tint(&StudioStyle::accent)
                                                   : StudioIcon::Tint()));
        icons->addWidget(icon, i / 25, i % 25);
    }
    auto *appIcon = new QLabel;
    appIcon->setPixmap(StudioIcon::applicationIcon().pixmap(QSize(48, 48)));
    icons->addWidget(appIcon, 0, 25, 2, 1);
    layout->addLayout(icons);

    auto *body = new QHBoxLayout;
    body->setSpacing(12);
    auto *rows = new QWidget;
    auto *rowsLayout = new QVBoxLayout(rows);
    for (int i = 0; i < 30; ++i) {
        rowsLayout->addWidget(new QLabel(QStringLiteral("音轨 %1 · Track").arg(i + 1)));
    }
    auto *list = new StudioScrollView(Qt::Vertical);
    list->setWidget(rows);
    list->setFixedSize(180, 220);
    body->addWidget(list);

    auto *preview = new QLabel(QStringLiteral("预览 Preview"));
    preview->setAlignment(Qt::AlignCenter);
    preview->setFixedSize(200, 112);
    body->addWidget(studioPreviewWell(preview), 1);

    StudioListEmptyState::Content empty;
    empty.title = "还没有背景音乐";
    empty.systemImage = QStringLiteral("music.note.list");
    empty.detail = "导入音频文件后，可以在剪辑时作为背景音乐使用。";
    empty.actionTitle = "导入音乐";
    empty.actionIdentifier = QStringLiteral("gallery.import");
    auto *placeholder = new StudioListEmptyState(empty, {});
    placeholder->setFixedWidth(260);
    body->addWidget(placeholder);
    layout->addLayout(body, 1);

    auto *controls = new QHBoxLayout;
    auto *field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("搜索音乐"));
    controls->addWidget(field);
    auto *combo = new QComboBox;
    combo->addItems({QStringLiteral("跟随系统"), QStringLiteral("浅色"), QStringLiteral("深色")});
    controls->addWidget(combo);
    auto *check = new QCheckBox(QStringLiteral("显示按键"));
    check->setChecked(true);
    controls->addWidget(check);
    auto *small = new QPushButton(QStringLiteral("取消（Esc）"));
    StudioStyle::setControlSize(small, StudioStyle::ControlSize::Small);
    controls->addWidget(small);
    controls->addStretch(1);
    layout->addLayout(controls);
    return window;
}

class StudioKitGalleryTest : public test::WidgetTest
{
protected:
    void TearDown() override
    {
        StudioTheme::light().apply();
        WidgetTest::TearDown();
    }
};

TEST_F(StudioKitGalleryTest, TheWholeKitIsGrabbedInBothAppearancesAndAtScaleTwo)
{
    StudioTheme::light().apply();
    std::unique_ptr<QWidget> window(gallery());
    window->resize(1080, 640);
    ASSERT_TRUE(test::showAndWait(window.get(), QSize(1080, 640)));
    // The list as the pointer over it shows it: its thumb faded in.
    auto *list = window->findChild<StudioScrollView *>();
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), list->mapToGlobal(QPointF(20, 20)));
    QApplication::sendEvent(list, &enter);
    list->fade()->setCurrentTime(list->fade()->duration());
    QApplication::processEvents();

    const QImage light = test::grabbed(window.get());
    test::saveArtifact(light, QStringLiteral("kit-gallery-light"));
    EXPECT_PRED3(test::sameColour, test::pixelAt(light, {4, 4}), QColor(0xF7F8FB), 1);

    StudioTheme::dark().apply();
    QApplication::processEvents();
    const QImage dark = test::grabbed(window.get());
    test::saveArtifact(dark, QStringLiteral("kit-gallery-dark"));
    EXPECT_PRED3(test::sameColour, test::pixelAt(dark, {4, 4}), QColor(0x242833), 1);

    // At scale 2 the layout keeps its proportions: the same logical picture, twice the pixels.
    const QImage doubled = test::renderedAt(window.get(), 2.0);
    test::saveArtifact(doubled, QStringLiteral("kit-gallery-dark-scale2"));
    EXPECT_EQ(doubled.size(), QSize(2160, 1280));
    EXPECT_PRED3(test::sameColour, test::pixelAt(doubled, {4, 4}), QColor(0x242833), 1);
    StudioTheme::light().apply();
    QApplication::processEvents();
    test::saveArtifact(test::renderedAt(window.get(), 2.0),
                       QStringLiteral("kit-gallery-light-scale2"));
}

// Run by the test below in a child process whose screen has a scale factor of 2.
using StudioKitGalleryChild = StudioKitGalleryTest;

TEST_F(StudioKitGalleryChild, OnAScreenOfScaleTwo)
{
    if (!std::getenv("KESTIO_TEST_SCALE_FACTOR")) {
        GTEST_SKIP() << "runs in the child process of AtScaleTwoTheLayoutKeepsItsProportions";
    }
    StudioTheme::dark().apply();
    std::unique_ptr<QWidget> window(gallery());
    window->resize(1080, 640);
    ASSERT_TRUE(test::showAndWait(window.get(), QSize(1080, 640)));
    ASSERT_EQ(window->devicePixelRatioF(), 2.0);
    auto *well = window->findChild<StudioPreviewWell *>();
    const QImage screen = test::grabbed(window.get());
    test::saveArtifact(screen, QStringLiteral("kit-gallery-dark-screen-scale2"));
    EXPECT_EQ(screen.size(), QSize(2160, 1280));
    // One logical pixel of hairline is two device pixels; the well's fill lies inside it.
    const QPoint top = well->mapTo(window.get(), QPoint(well->width() / 2, 0));
    EXPECT_FALSE(
        test::sameColour(screen.pixelColor(top.x() * 2, top.y() * 2 + 1), QColor(0x181D26), 1));
    EXPECT_PRED3(test::sameColour,
                 screen.pixelColor(top.x() * 2, top.y() * 2 + 2),
                 QColor(0x181D26),
                 1);
}

TEST_F(StudioKitGalleryTest, AtScaleTwoTheLayoutKeepsItsProportions)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KESTIO_TEST_SCALE_FACTOR"), QStringLiteral("2"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=StudioKitGalleryChild.*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

} // namespace
} // namespace kestio
