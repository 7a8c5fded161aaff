#include <KestioPresentation/SystemAppearance.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/StudioPreviewWell.h>
#include <KestioViews/StudioSecondaryButtonStyle.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioTheme.h>

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolTip>

namespace kestio {
namespace {

struct Swatches
{
    QColor canvas;
    QColor panel;
    QColor well;
    QColor accent;
    QColor actionFill;
};

const Swatches kLight{QColor(0xF7F8FB),
                      QColor(0xFFFFFF),
                      QColor(0xEAEFF5),
                      QColor(0xFF493C),
                      QColor(0xF34140)};
const Swatches kDark{QColor(0x242833),
                     QColor(0x303541),
                     QColor(0x181D26),
                     QColor(0xFF7567),
                     QColor(0xFF594F)};

// A painted panel and accent mark that ask StudioStyle when painting, beside the kit's own
// widgets (a preview well, a primary action) on a window filled by the palette.
class ProbePanel final : public QWidget
{
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter painter(this);
        painter.fillRect(rect(), StudioStyle::panel());
        painter.fillRect(QRect(10, 10, 20, 20), StudioStyle::accent());
    }
};

struct ProbeWindow
{
    QWidget window;
    ProbePanel *panel = new ProbePanel(&window);
    StudioPreviewWell *well = new StudioPreviewWell(&window);
    QPushButton *action = studioPrimaryAction(new QPushButton(QStringLiteral("Go"), &window));
    QLineEdit *field = new QLineEdit(&window);

    ProbeWindow()
    {
        window.setAutoFillBackground(true);
        panel->setGeometry(20, 20, 80, 80);
        well->setGeometry(120, 20, 120, 80);
        action->setGeometry(260, 20, 100, 32);
        field->setGeometry(260, 70, 100, 26);
        window.resize(400, 140);
    }

    Swatches probe()
    {
        const QImage image = test::grabbed(&window);
        return {test::pixelAt(image, {5, 130}),
                test::pixelAt(image, {60, 90}),
                test::pixelAt(image, {180, 60}),
                test::pixelAt(image, {40, 40}),
                test::pixelAt(image, {266, 36})};
    }
};

void expectSwatches(const Swatches &seen, const Swatches &expected)
{
    EXPECT_PRED3(test::sameColour, seen.canvas, expected.canvas, 1);
    EXPECT_PRED3(test::sameColour, seen.panel, expected.panel, 1);
    EXPECT_PRED3(test::sameColour, seen.well, expected.well, 1);
    EXPECT_PRED3(test::sameColour, seen.accent, expected.accent, 1);
    EXPECT_PRED3(test::sameColour, seen.actionFill, expected.actionFill, 1);
}

class StudioThemeTest : public test::WidgetTest
{
protected:
    void TearDown() override
    {
        SystemAppearance::shared().setPrefersDark(false);
        StudioTheme::light().apply();
        WidgetTest::TearDown();
    }
};

TEST_F(StudioThemeTest, TheStoredThemeDecidesEveryColourOnScreen)
{
    struct Case
    {
        std::optional<QString> stored;
        bool systemPrefersDark;
        bool dark;
    };
    const Case cases[] = {
        {QStringLiteral("light"), true, false},
        {QStringLiteral("dark"), false, true},
        {QStringLiteral("system"), true, true},
        {QStringLiteral("system"), false, false},
        // Nothing stored, or a value that is none of the three, is light, even when the
        // desktop prefers dark.
        {std::nullopt, true, false},
        {QStringLiteral("Dark"), true, false},
    };
    ProbeWindow probe;
    ASSERT_TRUE(test::showAndWait(&probe.window, QSize(400, 140)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("(nothing)")).toStdString());
        if (c.stored) {
            storeSetting(StudioTheme::preferenceKey, *c.stored);
        } else {
            removeSetting(StudioTheme::preferenceKey);
        }
        SystemAppearance::shared().setPrefersDark(c.systemPrefersDark);
        StudioTheme::current().apply();
        QApplication::processEvents();
        EXPECT_EQ(StudioStyle::isDark(), c.dark);
        expectSwatches(probe.probe(), c.dark ? kDark : kLight);
    }
}

TEST_F(StudioThemeTest, AnUnknownStoredValueReadsLightAndIsNotWrittenBack)
{
    storeSetting(StudioTheme::preferenceKey, QStringLiteral("Dark"));
    EXPECT_EQ(StudioTheme::current(), StudioTheme::light());
    const QSettings settings(QStringLiteral("Kestio"), QStringLiteral("Kestio"));
    EXPECT_EQ(settings.value(QString::fromLatin1(StudioTheme::preferenceKey)).toString(),
              QStringLiteral("Dark"));
    removeSetting(StudioTheme::preferenceKey);
    EXPECT_EQ(StudioTheme::current(), StudioTheme::light());
    EXPECT_FALSE(QSettings(QStringLiteral("Kestio"), QStringLiteral("Kestio"))
                     .contains(QString::fromLatin1(StudioTheme::preferenceKey)));
}

TEST_F(StudioThemeTest, FollowingTheSystemRepaintsShownWidgetsWithoutRecreatingThem)
{
    SystemAppearance::shared().setPrefersDark(true);
    StudioTheme::system().apply();
    ProbeWindow probe;
    ASSERT_TRUE(test::showAndWait(&probe.window, QSize(400, 140)));
    expectSwatches(probe.probe(), kDark);
    const QWidget *panel = probe.panel;

    const int paintsBefore = probe.panel->paints;
    SystemAppearance::shared().setPrefersDark(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return probe.panel->paints > paintsBefore; }));
    EXPECT_EQ(probe.panel, panel);
    expectSwatches(probe.probe(), kLight);
    // The on-screen window, not only a fresh rendering, shows the new colours.
    const QImage screen = probe.window.screen()->grabWindow(probe.window.winId()).toImage();
    EXPECT_PRED3(test::sameColour, test::pixelAt(screen, {60, 90}), kLight.panel, 1);

    // Once light or dark is chosen, the desktop no longer decides.
    StudioTheme::dark().apply();
    SystemAppearance::shared().setPrefersDark(true);
    SystemAppearance::shared().setPrefersDark(false);
    EXPECT_TRUE(StudioStyle::isDark());
}

TEST_F(StudioThemeTest, StandardWidgetsTakeTheDarkPalette)
{
    StudioTheme::dark().apply();
    QLineEdit field;
    field.resize(120, 26);
    const QImage image = test::grabbed(&field);
    const QColor inside = test::pixelAt(image, {60, 13});
    EXPECT_LT(inside.lightness(), 60);
    EXPECT_EQ(QApplication::palette().color(QPalette::ToolTipBase), kDark.panel);
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), kDark.panel);
    // No white dialog opens over a dark studio.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Kestio"), QStringLiteral("一条提示"));
    box.resize(box.sizeHint());
    EXPECT_PRED3(test::sameColour, test::pixelAt(test::grabbed(&box), {3, 3}), kDark.canvas, 1);
    QFileDialog files;
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.resize(500, 360);
    EXPECT_PRED3(test::sameColour, test::pixelAt(test::grabbed(&files), {2, 2}), kDark.canvas, 1);
    QMenu menu;
    menu.addAction(QStringLiteral("新录制"));
    menu.ensurePolished();
    EXPECT_LT(menu.palette().color(QPalette::Window).lightness(), 60);
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), kDark.accent);
}

TEST_F(StudioThemeTest, TheOptionsAreSystemLightDarkWithTheirTexts)
{
    QStringList raw;
    QStringList keys;
    for (const StudioTheme &theme : StudioTheme::allCases()) {
        raw.append(theme.rawValue());
        keys.append(QString::fromUtf8(theme.titleKey()));
        EXPECT_EQ(StudioTheme::fromRawValue(theme.rawValue()), theme);
    }
    EXPECT_EQ(
        raw,
        (QStringList{QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark")}));
    EXPECT_EQ(
        keys,
        (QStringList{QStringLiteral("跟随系统"), QStringLiteral("浅色"), QStringLiteral("深色")}));
    EXPECT_EQ(StudioTheme::fromRawValue(u"Light"), std::nullopt);
}

} // namespace
} // namespace kestio
