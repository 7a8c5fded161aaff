#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QAbstractButton;

namespace kestio {

class StudioModel;

// One numeric row of the inspector: its title, a 49-pixel right-aligned text field with
// tabular digits (object name identifier + ".input"), the unit and a two-button stepper
// (object name identifier). What the user types stays a draft in the row until it is
// finished: Return (which then clears the focus), focus loss, the row being hidden, or the
// controller's editorDraftsDue() once commitOn() ties the row to it. Only then is the text
// parsed in the default locale, clamped to the range and committed when it differs from
// the value. The stepper and Up/Down in the field commit a stepped value directly.
// The owner builds the row once and feeds it values through setValue(). Main thread.
class InspectorNumber final : public QWidget
{
    Q_OBJECT

public:
    struct Range
    {
        double lower = 0;
        double upper = 0;
    };

    // For an owner that keeps the typed text itself (the rotation angles): the field shows
    // and writes `text`, and a finished draft only calls `finish`, which parses and applies.
    struct Input
    {
        std::function<QString()> text;
        std::function<void(const QString &)> setText;
        std::function<void()> finish;
    };

    // `titleKey` (a static text key) is looked up, and again on a language change; `unit`
    // is shown unchanged, in the secondary colour. `commit` receives committed values.
    InspectorNumber(const char *titleKey,
                    double value,
                    Range range,
                    QString unit,
                    const QString &identifier,
                    double step,
                    std::optional<Input> input,
                    std::function<void(double)> commit,
                    QWidget *parent = nullptr);

    // The current value, from the owner's notifications; the field shows it unless a
    // draft or an input text is there. Never commits.
    void setValue(double value);
    double value() const { return m_value; }
    Range range() const { return m_range; }
    // Shows the input's text again after the owner changed it.
    void refreshText();

    // `value` in the default locale: no group separators, 0 to 2 fraction digits.
    static QString format(double value);
    // The default locale's reading of `text` (trimmed, group separators skipped); none for
    // anything that is not a finite number.
    static std::optional<double> parse(const QString &text);

    // Finishes the typing: nothing without a draft; otherwise the draft goes and, without
    // an input, its number is committed when it is one, clamped, and differs from value().
    void commitDraft();
    const std::optional<QString> &draft() const { return m_draft; }
    QLineEdit *lineEdit() const { return m_field; }
    // The stepper's halves (they take no focus).
    QAbstractButton *stepUpButton() const { return m_up; }
    QAbstractButton *stepDownButton() const { return m_down; }

    // Commits a held draft synchronously whenever `model` says editor drafts are due.
    void commitOn(StudioModel &model);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void edited(const QString &text);
    void stepBy(int steps);
    void showText();
    void retranslate();
    void restyle();

    const char *m_titleKey;
    double m_value;
    Range m_range;
    double m_step;
    std::optional<Input> m_input;
    std::function<void(double)> m_commit;
    std::optional<QString> m_draft;

    QLabel *m_title = nullptr;
    QLineEdit *m_field = nullptr;
    QLabel *m_unit = nullptr;
    QWidget *m_stepper = nullptr;
    QAbstractButton *m_up = nullptr;
    QAbstractButton *m_down = nullptr;
};

} // namespace kestio
