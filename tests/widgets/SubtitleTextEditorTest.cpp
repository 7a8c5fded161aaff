#include "InspectorTesting.h"

#include <KestioViews/SubtitleTextEditor.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestio::test {
namespace {

class SubtitleTextEditorTest : public InspectorWidgetFixture
{
protected:
    SubtitleTextEditor *makeEditor(const QString &text)
    {
        editor = new SubtitleTextEditor(text, [this](const QString &committed) {
            commits.push_back(committed);
            timelineOpenAtCommit.push_back(model->timeline().has_value());
        });
        editor->commitOn(*model);
        return host(editor);
    }

    void type(const QString &text)
    {
        editor->setFocus(Qt::MouseFocusReason);
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, text);
    }

    SubtitleTextEditor *editor = nullptr;
    std::vector<QString> commits;
    std::vector<bool> timelineOpenAtCommit;
};

QString lines(int count)
{
    QStringList each;
    for (int i = 0; i < count; ++i) {
        each.push_back(QStringLiteral("第 %1 行").arg(i + 1));
    }
    return each.join(QLatin1Char('\n'));
}

TEST_F(SubtitleTextEditorTest, GrowsWithItsLinesFromOneToSix)
{
    makeEditor(QStringLiteral("一行"));
    EXPECT_EQ(editor->accessibleName(), QStringLiteral("字幕内容"));
    const std::pair<QString, int> cases[] = {
        {QString(), 1},
        {QStringLiteral("一行"), 1},
        {lines(2), 2},
        {lines(4), 4},
        {lines(6), 6},
        {lines(9), 6},
    };
    std::vector<int> heights;
    for (const auto &[text, shown] : cases) {
        SCOPED_TRACE(shown);
        editor->setStoredText(text);
        QApplication::processEvents();
        EXPECT_EQ(editor->shownLines(), shown);
        heights.push_back(editor->height());
    }
    EXPECT_EQ(heights[0], heights[1]);
    EXPECT_LT(heights[1], heights[2]);
    EXPECT_LT(heights[2], heights[3]);
    EXPECT_LT(heights[3], heights[4]);
    EXPECT_EQ(heights[4], heights[5]) << "beyond six lines it scrolls";

    // A line too long for the width wraps and counts as the lines it takes.
    editor->setStoredText(QString(400, QLatin1Char('x')));
    QApplication::processEvents();
    EXPECT_GT(editor->shownLines(), 1);
}

TEST_F(SubtitleTextEditorTest, TakesTheFocusWhenShownEmptyOnly)
{
    for (const QString &text : {QString(), QStringLiteral("你好")}) {
        SCOPED_TRACE(text.toStdString());
        makeEditor(text);
        EXPECT_EQ(editor->hasFocus(), text.isEmpty());
    }
}

TEST_F(SubtitleTextEditorTest, TakesOutsideTextOnlyWhileUnfocused)
{
    makeEditor(QStringLiteral("旧"));
    type(QStringLiteral("ab"));
    editor->setStoredText(QStringLiteral("撤销后的"));
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("旧ab")) << "the typed text is kept";
    focusElsewhere();
    EXPECT_EQ(commits, std::vector<QString>{QStringLiteral("旧ab")});
    editor->setStoredText(QStringLiteral("撤销后的"));
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("撤销后的"));
}

TEST_F(SubtitleTextEditorTest, TabWalksOnInsteadOfTyping)
{
    makeEditor(QStringLiteral("你好"));
    editor->setFocus(Qt::TabFocusReason);
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_FALSE(editor->hasFocus());
    EXPECT_TRUE(sink->hasFocus());
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("你好"));
    EXPECT_EQ(commits, std::vector<QString>{QStringLiteral("你好")});
}

enum class Leave {
    FocusLoss,
    Hide,
    DraftsDue,
};

TEST_F(SubtitleTextEditorTest, HandsItsTextOverWhenLeft)
{
    const std::pair<Leave, const char *> ways[] = {
        {Leave::FocusLoss, "focus loss"},
        {Leave::Hide, "hide"},
        {Leave::DraftsDue, "drafts due"},
    };
    for (const auto &[way, name] : ways) {
        for (bool typing : {true, false}) {
            SCOPED_TRACE(std::string(name) + (typing ? ", typed" : ", unchanged"));
            commits.clear();
            timelineOpenAtCommit.clear();
            if (!model->timeline()) {
                openReady(TakeBuilder::rich());
            }
            makeEditor(QStringLiteral("你好"));
            const QString expected = typing ? QStringLiteral("你好 ok") : QStringLiteral("你好");
            if (typing) {
                type(QStringLiteral(" ok"));
            } else {
                editor->setFocus(Qt::MouseFocusReason);
            }
            ASSERT_TRUE(commits.empty()) << "typing alone commits nothing";
            switch (way) {
            case Leave::FocusLoss:
                focusElsewhere();
                break;
            case Leave::Hide:
                editor->hide();
                break;
            case Leave::DraftsDue:
                model->showLibrary();
                break;
            }
            ASSERT_FALSE(commits.empty());
            EXPECT_EQ(commits.front(), expected);
            EXPECT_TRUE(timelineOpenAtCommit.front());
            window.reset();
        }
    }
}

// The editor as its owner wires it: a new empty subtitle of the controller, its text passed
// back in on every timeline change.
TEST_F(SubtitleTextEditorTest, AnUndoneTextShowsOnlyOnceTheEditorIsLeft)
{
    model->createSubtitle({0.5, 1.5});
    settle();
    const std::optional<Uuid> id = model->selectedSubtitleID();
    ASSERT_TRUE(id);
    auto stored = [&] {
        for (const SubtitleSegment &subtitle : model->timeline()->subtitles()) {
            if (subtitle.id() == *id) {
                return QString::fromStdString(subtitle.text());
            }
        }
        return QStringLiteral("(gone)");
    };
    editor = new SubtitleTextEditor(stored(), [&](const QString &text) {
        model->setSubtitleText(text.toStdString(), *id);
    });
    QObject::connect(model.get(), &StudioModel::timelineChanged, editor, [&] {
        if (model->timeline()) {
            editor->setStoredText(stored());
        }
    });
    host(editor);
    EXPECT_TRUE(editor->hasFocus()) << "an empty subtitle is typed at once";
    const std::size_t created = probe->undoCount();

    QTest::keyClicks(editor, QStringLiteral("  ab  "));
    focusElsewhere();
    EXPECT_EQ(stored(), QStringLiteral("ab"));
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("ab")) << "the stored, trimmed text";
    EXPECT_EQ(probe->undoCount(), created + 1);

    editor->setFocus(Qt::MouseFocusReason);
    focusElsewhere();
    EXPECT_EQ(probe->undoCount(), created + 1) << "an unchanged text adds no step";

    type(QStringLiteral("c"));
    model->undo();
    settle();
    EXPECT_EQ(stored(), QString());
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("abc")) << "typing is kept while focused";
    focusElsewhere();
    EXPECT_EQ(stored(), QStringLiteral("abc"));
    model->undo();
    settle();
    EXPECT_EQ(editor->toPlainText(), QString()) << "taken while unfocused";
    // Its owner's functions refer to this test's locals.
    window.reset();
}

} // namespace
} // namespace kestio::test
