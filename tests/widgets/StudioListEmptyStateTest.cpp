#include "KitTesting.h"

#include <KestioPresentation/AppLanguage.h>
#include <KestioViews/StudioListEmptyState.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioTheme.h>

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestio {
namespace {

using StudioListEmptyStateTest = test::KitTest;

StudioListEmptyState::Content importContent(bool symbol, bool detail)
{
    StudioListEmptyState::Content content;
    content.title = "还没有背景音乐";
    if (symbol) {
        content.systemImage = QStringLiteral("music.note.list");
    }
    if (detail) {
        content.detail =
            "导入音频文件后，可以在剪辑时作为背景音乐使用。导入的文件会复制到音乐库中，"
            "原文件保持不变。";
    }
    content.actionTitle = "导入音乐";
    content.actionIdentifier = QStringLiteral("musicLibrary.import");
    return content;
}

TEST_F(StudioListEmptyStateTest, ShowsOnlyWhatItIsGivenCentredAndTheButtonIsFoundByItsIdentifier)
{
    for (bool symbol : {false, true}) {
        for (bool detail : {false, true}) {
            SCOPED_TRACE(testing::Message() << "symbol " << symbol << ", detail " << detail);
            QWidget window;
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            int pressed = 0;
            auto *placeholder =
                new StudioListEmptyState(importContent(symbol, detail), [&] { ++pressed; });
            layout->addWidget(placeholder);
            window.resize(360, 320);
            ASSERT_TRUE(test::showAndWait(&window, QSize(360, 320)));

            auto *button =
                test::findByIdentifier<QPushButton>(&window, QStringLiteral("musicLibrary.import"));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), QStringLiteral("导入音乐"));
            EXPECT_EQ(placeholder->titleLabel()->text(), QStringLiteral("还没有背景音乐"));
            EXPECT_EQ(placeholder->detailLabel()->isVisible(), detail);
            EXPECT_EQ(placeholder->symbolRect().isEmpty(), !symbol);
            // Full width, content centred on the placeholder's middle.
            EXPECT_EQ(placeholder->width(), 360);
            EXPECT_NEAR(button->geometry().center().x(), 180, 1);
            EXPECT_NEAR(placeholder->titleLabel()->geometry().center().x(), 180, 1);
            if (symbol) {
                EXPECT_NEAR(placeholder->symbolRect().center().x(), 180, 1);
                EXPECT_EQ(placeholder->symbolRect().size(), QSize(32, 32));
                EXPECT_EQ(placeholder->titleLabel()->geometry().top()
                              - placeholder->symbolRect().bottom() - 1,
                          10);
            }
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(pressed, 1);
        }
    }
}

TEST_F(StudioListEmptyStateTest, ALongDetailWrapsOntoCentredLines)
{
    StudioListEmptyState placeholder(importContent(false, true), {});
    placeholder.resize(240, 300);
    ASSERT_TRUE(test::showAndWait(&placeholder, QSize(240, 300)));
    QLabel *detail = placeholder.detailLabel();
    EXPECT_TRUE(detail->wordWrap());
    EXPECT_TRUE(detail->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(detail->textFormat(), Qt::PlainText);
    EXPECT_GT(detail->height(), 2 * QFontMetrics(detail->font()).height());
    EXPECT_LE(detail->width(), 240 - 32);
}

TEST_F(StudioListEmptyStateTest, TheButtonTakesTabAndIsPressedWithReturnOrSpace)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QPushButton(QStringLiteral("Before"));
    layout->addWidget(before);
    int pressed = 0;
    auto *placeholder = new StudioListEmptyState(importContent(true, false), [&] { ++pressed; });
    layout->addWidget(placeholder);
    ASSERT_TRUE(test::showAndWait(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), placeholder->actionButton());
    // Keyboard focus is drawn in the accent colour.
    QPushButton *button = placeholder->actionButton();
    const QImage focused = test::grabbed(button);
    EXPECT_PRED3(test::sameColour,
                 test::pixelAt(focused, {1.5, button->height() / 2.0}),
                 StudioStyle::accent(),
                 2);
    QTest::keyClick(placeholder->actionButton(), Qt::Key_Return);
    EXPECT_EQ(pressed, 1);
    QTest::keyClick(placeholder->actionButton(), Qt::Key_Space);
    EXPECT_EQ(pressed, 2);
}

TEST_F(StudioListEmptyStateTest, TheSymbolIsNoAccessibleElement)
{
    StudioListEmptyState placeholder(importContent(true, true), {});
    ASSERT_TRUE(test::showAndWait(&placeholder));
    QAccessibleInterface *element = QAccessible::queryAccessibleInterface(&placeholder);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("还没有背景音乐"));
    QStringList children;
    for (int i = 0; i < element->childCount(); ++i) {
        children.append(element->child(i)->text(QAccessible::Name));
    }
    EXPECT_EQ(children.size(), 3) << children.join(QStringLiteral(" | ")).toStdString();
}

TEST_F(StudioListEmptyStateTest, TheButtonIsFilledWithTheActionColourOfEachAppearance)
{
    StudioListEmptyState placeholder(importContent(false, false), {});
    placeholder.resize(300, 200);
    ASSERT_TRUE(test::showAndWait(&placeholder, QSize(300, 200)));
    for (const auto &[theme, fill] : {std::pair{StudioTheme::light(), QColor(0xF34140)},
                                      std::pair{StudioTheme::dark(), QColor(0xFF594F)}}) {
        SCOPED_TRACE(theme.rawValue().toStdString());
        theme.apply();
        QApplication::processEvents();
        const QRect button = placeholder.actionButton()->geometry();
        const QImage image = test::grabbed(&placeholder);
        EXPECT_PRED3(test::sameColour,
                     test::pixelAt(image, QPointF(button.left() + 4, button.center().y())),
                     fill,
                     1);
        EXPECT_GE(button.height(), StudioStyle::controlHeight(StudioStyle::ControlSize::Large));
        EXPECT_EQ(placeholder.actionButton()->font().weight(), QFont::DemiBold);
    }
}

TEST_F(StudioListEmptyStateTest, ANewContentReplacesTextsAndIdentifierInPlace)
{
    StudioListEmptyState placeholder(importContent(true, true), {});
    QPushButton *button = placeholder.actionButton();
    StudioListEmptyState::Content search;
    search.title = "没有匹配的音乐";
    search.actionTitle = "清除搜索";
    search.actionIdentifier = QStringLiteral("musicLibrary.clearSearch");
    placeholder.setContent(search);
    EXPECT_EQ(placeholder.actionButton(), button);
    EXPECT_EQ(button->objectName(), QStringLiteral("musicLibrary.clearSearch"));
    EXPECT_EQ(button->text(), QStringLiteral("清除搜索"));
    EXPECT_TRUE(placeholder.symbolRect().isEmpty());
    EXPECT_TRUE(placeholder.detailLabel()->isHidden());
}

} // namespace
} // namespace kestio
