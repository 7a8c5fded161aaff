#include "InspectorTesting.h"

#include <KestioViews/InspectorNumber.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestio::test {
namespace {

QLocale german()
{
    return QLocale(QLocale::German, QLocale::Germany);
}

QLocale english()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

// How the typing ends, or a step taken instead.
enum class Finish {
    Return,
    FocusLoss,
    Hide,
    DraftsDue,
    StepperUp,
    StepperDown,
    KeyUp,
    KeyDown,
    Nothing,
};

struct NumberCase
{
    std::string name;
    QLocale locale;
    double value = 1.8;
    // Typed into the field before it finishes; none types nothing.
    std::optional<QString> typed;
    Finish finish = Finish::Return;
    std::vector<double> commits;
    // What the field shows afterwards (the owner passes each commit back as the value).
    QString shown;
};

void PrintTo(const NumberCase &c, std::ostream *out)
{
    *out << c.name;
}

// The default depth row (1…4, step 0.25) under each locale.
class InspectorNumberTest : public InspectorWidgetFixture,
                            public ::testing::WithParamInterface<NumberCase>
{
protected:
    InspectorNumber *makeRow(double value)
    {
        row = new InspectorNumber("默认倍率",
                                  value,
                                  {1, 4},
                                  QStringLiteral("×"),
                                  QStringLiteral("editor.global.depth"),
                                  0.25,
                                  std::nullopt,
                                  [this](double committed) {
                                      commits.push_back(committed);
                                      timelineOpenAtCommit.push_back(model->timeline().has_value());
                                      row->setValue(committed);
                                  });
        row->commitOn(*model);
        return host(row);
    }

    InspectorNumber *row = nullptr;
    std::vector<double> commits;
    std::vector<bool> timelineOpenAtCommit;
};

TEST_P(InspectorNumberTest, FinishesTypingAndStepsAsTheUserExpects)
{
    const NumberCase &c = GetParam();
    QLocale::setDefault(c.locale);
    makeRow(c.value);
    QLineEdit *field = row->lineEdit();
    EXPECT_EQ(field->text(), InspectorNumber::format(c.value));
    if (c.typed) {
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        if (c.typed->isEmpty()) {
            QTest::keyClick(field, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(field, *c.typed);
        }
        ASSERT_EQ(row->draft(), c.typed);
        EXPECT_TRUE(commits.empty()) << "typing alone commits nothing";
    }
    switch (c.finish) {
    case Finish::Return:
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_FALSE(field->hasFocus()) << "Return clears the focus";
        break;
    case Finish::FocusLoss:
        focusElsewhere();
        break;
    case Finish::Hide:
        row->hide();
        break;
    case Finish::DraftsDue:
        model->showLibrary();
        settle();
        EXPECT_NE(model->stage(), StudioModel::Stage::Editing);
        break;
    case Finish::StepperUp:
        QTest::mouseClick(row->stepUpButton(), Qt::LeftButton);
        break;
    case Finish::StepperDown:
        QTest::mouseClick(row->stepDownButton(), Qt::LeftButton);
        break;
    case Finish::KeyUp:
    case Finish::KeyDown:
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(field, c.finish == Finish::KeyUp ? Qt::Key_Up : Qt::Key_Down);
        EXPECT_TRUE(field->hasFocus());
        break;
    case Finish::Nothing:
        break;
    }
    EXPECT_EQ(commits, c.commits);
    for (bool open : timelineOpenAtCommit) {
        EXPECT_TRUE(open) << "committed while the timeline was still open";
    }
    EXPECT_EQ(field->text(), c.shown);
}

std::vector<NumberCase> numberCases()
{
    std::vector<NumberCase> cases;
    for (const QLocale &locale : {german(), english()}) {
        const bool de = locale.language() == QLocale::German;
        const std::string tag = de ? "de_" : "en_";
        auto name = [&](const char *what) {
            return tag + what;
        };
        const QString eighteen = de ? QStringLiteral("1,8") : QStringLiteral("1.8");
        const QString twoAndAHalf = de ? QStringLiteral("2,5") : QStringLiteral("2.5");
        const QString twoOhFive = de ? QStringLiteral("2,05") : QStringLiteral("2.05");
        const QString oneFiftyFive = de ? QStringLiteral("1,55") : QStringLiteral("1.55");
        cases.push_back({name("TypedHalfCommitsOnReturn"),
                         locale,
                         1.8,
                         twoAndAHalf,
                         Finish::Return,
                         {2.5},
                         twoAndAHalf});
        cases.push_back({name("AboveTheRangeCommitsTheUpperBound"),
                         locale,
                         1.8,
                         QStringLiteral("9"),
                         Finish::Return,
                         {4},
                         QStringLiteral("4")});
        cases.push_back({name("BelowTheRangeCommitsTheLowerBound"),
                         locale,
                         1.8,
                         QStringLiteral("-3"),
                         Finish::Return,
                         {1},
                         QStringLiteral("1")});
        cases.push_back({name("TheSameValueCommitsNothing"),
                         locale,
                         4,
                         QStringLiteral("4"),
                         Finish::Return,
                         {},
                         QStringLiteral("4")});
        cases.push_back({name("LettersCommitNothingAndTheValueShowsAgain"),
                         locale,
                         1.8,
                         QStringLiteral("abc"),
                         Finish::Return,
                         {},
                         eighteen});
        cases.push_back({name("EmptyTextCommitsNothing"),
                         locale,
                         1.8,
                         QString(),
                         Finish::FocusLoss,
                         {},
                         eighteen});
        cases.push_back({name("FocusLossCommits"),
                         locale,
                         1.8,
                         QStringLiteral("3"),
                         Finish::FocusLoss,
                         {3},
                         QStringLiteral("3")});
        cases.push_back({name("HidingTheRowCommits"),
                         locale,
                         1.8,
                         QStringLiteral("3"),
                         Finish::Hide,
                         {3},
                         QStringLiteral("3")});
        cases.push_back({name("LeavingTheEditorCommitsFirst"),
                         locale,
                         1.8,
                         QStringLiteral("3"),
                         Finish::DraftsDue,
                         {3},
                         QStringLiteral("3")});
        cases.push_back({name("LeavingTheEditorWithoutADraftCommitsNothing"),
                         locale,
                         1.8,
                         std::nullopt,
                         Finish::DraftsDue,
                         {},
                         eighteen});
        cases.push_back({name("TheStepperCommitsDirectly"),
                         locale,
                         1.8,
                         std::nullopt,
                         Finish::StepperUp,
                         {2.05},
                         twoOhFive});
        cases.push_back({name("TheStepperLeavesADraftAlone"),
                         locale,
                         1.8,
                         QStringLiteral("3"),
                         Finish::StepperDown,
                         {1.55},
                         QStringLiteral("3")});
        cases.push_back({name("TheStepperStopsAtTheBound"),
                         locale,
                         4,
                         std::nullopt,
                         Finish::StepperUp,
                         {},
                         QStringLiteral("4")});
        cases.push_back(
            {name("UpStepsTheField"), locale, 1.8, std::nullopt, Finish::KeyUp, {2.05}, twoOhFive});
        cases.push_back({name("DownStepsTheField"),
                         locale,
                         1.8,
                         std::nullopt,
                         Finish::KeyDown,
                         {1.55},
                         oneFiftyFive});
        cases.push_back({name("UpFinishesTheTypingThenSteps"),
                         locale,
                         1.8,
                         QStringLiteral("3"),
                         Finish::KeyUp,
                         {3, 3.25},
                         de ? QStringLiteral("3,25") : QStringLiteral("3.25")});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Locales,
                         InspectorNumberTest,
                         ::testing::ValuesIn(numberCases()),
                         [](const auto &each) { return each.param.name; });

struct FormatCase
{
    QLocale locale;
    double value;
    const char *shown;
};

TEST(InspectorNumberFormat, ShowsUpToTwoFractionDigitsWithoutGrouping)
{
    const FormatCase cases[] = {
        {english(), 3, "3"},
        {english(), 1.8, "1.8"},
        {english(), 0.25, "0.25"},
        {english(), 1.255, "1.25"},
        {english(), 1.257, "1.26"},
        {english(), 1234.5, "1234.5"},
        {english(), -0.001, "0"},
        {english(), -12, "-12"},
        {german(), 1.8, "1,8"},
        {german(), 3, "3"},
        {german(), 1234.5, "1234,5"},
    };
    for (const FormatCase &c : cases) {
        SCOPED_TRACE(c.value);
        QLocale::setDefault(c.locale);
        EXPECT_EQ(InspectorNumber::format(c.value), QString::fromUtf8(c.shown));
    }
    QLocale::setDefault(english());
}

TEST(InspectorNumberFormat, ReadsTheLocalesNumbersLeniently)
{
    const std::pair<QLocale, std::pair<const char *, std::optional<double>>> cases[] = {
        {german(), {" 2,5 ", 2.5}},
        {german(), {"1.234,5", 1234.5}},
        {german(), {"2.5", 25}},
        {english(), {"1,234.5", 1234.5}},
        {english(), {"0.25", 0.25}},
        {english(), {"abc", std::nullopt}},
        {english(), {"", std::nullopt}},
        {english(), {"inf", std::nullopt}},
        {english(), {"nan", std::nullopt}},
        {english(), {"1e999", std::nullopt}},
    };
    for (const auto &[locale, c] : cases) {
        SCOPED_TRACE(c.first);
        QLocale::setDefault(locale);
        EXPECT_EQ(InspectorNumber::parse(QString::fromUtf8(c.first)), c.second);
    }
    QLocale::setDefault(english());
}

using InspectorNumberRowTest = InspectorWidgetFixture;

TEST_F(InspectorNumberRowTest, NamesItsPartsAndLeavesTheKeyboardToTheField)
{
    auto *row = host(new InspectorNumber("默认倍率",
                                         1.8,
                                         {1, 4},
                                         QStringLiteral("×"),
                                         QStringLiteral("editor.global.depth"),
                                         0.25,
                                         std::nullopt,
                                         [](double) {}));
    QLineEdit *field =
        findByIdentifier<QLineEdit>(row, QStringLiteral("editor.global.depth.input"));
    ASSERT_EQ(field, row->lineEdit());
    EXPECT_EQ(field->width(), 49);
    EXPECT_EQ(field->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(field->accessibleName(), QStringLiteral("默认倍率"));
    QWidget *stepper = findByIdentifier(row, QStringLiteral("editor.global.depth"));
    ASSERT_TRUE(stepper);
    EXPECT_EQ(stepper->accessibleName(), QStringLiteral("默认倍率"));
    EXPECT_EQ(row->stepUpButton()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(row->stepDownButton()->focusPolicy(), Qt::NoFocus);
    EXPECT_NE(field->focusPolicy() & Qt::TabFocus, 0);
    const QStringList labels = [&] {
        QStringList texts;
        for (const QLabel *label : row->findChildren<QLabel *>()) {
            texts.push_back(label->text());
        }
        return texts;
    }();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("默认倍率"), QStringLiteral("×")}));
    // Every digit is as wide as every other, so typed values do not jitter.
    const QFontMetrics metrics(field->font());
    for (char digit = '1'; digit <= '9'; ++digit) {
        EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char(digit)),
                  metrics.horizontalAdvance(QLatin1Char('0')));
    }
}

TEST_F(InspectorNumberRowTest, AnOwnersInputKeepsTheTextAndFinishesItself)
{
    QString held = QStringLiteral("5");
    std::vector<QString> written;
    int finished = 0;
    std::vector<double> commits;
    InspectorNumber::Input input{[&] { return held; },
                                 [&](const QString &text) {
                                     written.push_back(text);
                                     held = text;
                                 },
                                 [&] {
                                     ++finished;
                                 }};
    auto *row = host(new InspectorNumber("X 轴",
                                         0,
                                         {-30, 30},
                                         QStringLiteral("°"),
                                         QStringLiteral("editor.zoom.rotation.x"),
                                         1,
                                         input,
                                         [&](double value) { commits.push_back(value); }));
    QLineEdit *field = row->lineEdit();
    EXPECT_EQ(field->text(), QStringLiteral("5")) << "the input's text, not the value";
    field->setFocus(Qt::MouseFocusReason);
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("12"));
    EXPECT_EQ(written, (std::vector<QString>{QStringLiteral("1"), QStringLiteral("12")}));
    held = QStringLiteral("12 ");
    row->refreshText();
    EXPECT_EQ(field->text(), QStringLiteral("12 "));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(commits.empty()) << "the owner parses its own text";
    focusElsewhere();
    EXPECT_EQ(finished, 1) << "a finished draft is finished once";
    QTest::mouseClick(row->stepUpButton(), Qt::LeftButton);
    EXPECT_EQ(commits, std::vector<double>{1});
    // Its owner's functions refer to this test's locals.
    window.reset();
}

} // namespace
} // namespace kestio::test
