#pragma once

#include <QPlainTextEdit>

#include <functional>

namespace kestio {

class StudioModel;

// The editor of one subtitle's text, accessible name "字幕内容". Its height follows its
// visual line count within 1 to 6 lines. It hands its text to `commit` on focus loss, when
// hidden and on the controller's editorDraftsDue() (once commitOn() ties it), even when
// nothing changed: the controller drops an unchanged text. The stored text from outside
// (an undo, an agent) replaces the typed one only while the editor is unfocused. Shown
// with an empty text, it takes the focus so a new subtitle can be typed at once. The owner
// makes one editor per subtitle. Main thread.
class SubtitleTextEditor final : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int kMinimumLines = 1;
    static constexpr int kMaximumLines = 6;

    SubtitleTextEditor(const QString &text,
                       std::function<void(const QString &)> commit,
                       QWidget *parent = nullptr);

    // The subtitle's stored text changed; taken only while the editor has no focus.
    void setStoredText(const QString &text);
    // Hands the text over now (what focus loss and hiding do).
    void commitText();
    // Commits synchronously whenever `model` says editor drafts are due.
    void commitOn(StudioModel &model);

    // The lines the text takes at the current width, within 1…6.
    int shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int heightFor(int lines) const;
    void fitHeight();

    QString m_stored;
    std::function<void(const QString &)> m_commit;
    int m_fittedLines = 0;
};

} // namespace kestio
