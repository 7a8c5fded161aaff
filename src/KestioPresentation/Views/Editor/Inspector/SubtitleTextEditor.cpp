#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/SubtitleTextEditor.h>

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFocusEvent>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace kestio {

SubtitleTextEditor::SubtitleTextEditor(const QString &text,
                                       std::function<void(const QString &)> commit,
                                       QWidget *parent)
    : QPlainTextEdit(parent)
    , m_stored(text)
    , m_commit(std::move(commit))
{
    setPlainText(text);
    // Tab walks on to the next field instead of typing a tab into the subtitle.
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(StudioStyle::font(StudioStyle::TextStyle::Body));
    setAccessibleName(AppLanguage::current().text("字幕内容"));
    connect(document()->documentLayout(),
            &QAbstractTextDocumentLayout::documentSizeChanged,
            this,
            &SubtitleTextEditor::fitHeight);
    fitHeight();
}

void SubtitleTextEditor::setStoredText(const QString &text)
{
    m_stored = text;
    if (!hasFocus() && toPlainText() != text) {
        const QSignalBlocker blocker(this);
        setPlainText(text);
    }
}

void SubtitleTextEditor::commitText()
{
    if (m_commit) {
        m_commit(toPlainText());
    }
}

void SubtitleTextEditor::commitOn(StudioModel &model)
{
    connect(&model,
            &StudioModel::editorDraftsDue,
            this,
            &SubtitleTextEditor::commitText,
            Qt::UniqueConnection);
}

int SubtitleTextEditor::shownLines() const
{
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        lines += layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
    }
    return std::clamp(lines, kMinimumLines, kMaximumLines);
}

QSize SubtitleTextEditor::sizeHint() const
{
    return {QPlainTextEdit::sizeHint().width(), heightFor(shownLines())};
}

QSize SubtitleTextEditor::minimumSizeHint() const
{
    return {QPlainTextEdit::minimumSizeHint().width(), heightFor(kMinimumLines)};
}

void SubtitleTextEditor::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    // A context menu over the editor leaves the typing unfinished.
    if (event->reason() != Qt::PopupFocusReason) {
        commitText();
    }
}

void SubtitleTextEditor::showEvent(QShowEvent *event)
{
    QPlainTextEdit::showEvent(event);
    if (m_stored.isEmpty()) {
        setFocus(Qt::OtherFocusReason);
    }
}

void SubtitleTextEditor::hideEvent(QHideEvent *event)
{
    QPlainTextEdit::hideEvent(event);
    commitText();
}

void SubtitleTextEditor::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

void SubtitleTextEditor::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        setAccessibleName(AppLanguage::current().text("字幕内容"));
    } else if (event->type() == QEvent::FontChange) {
        fitHeight();
    }
}

int SubtitleTextEditor::heightFor(int lines) const
{
    const QMargins margins = contentsMargins();
    const qreal documentMargin = document()->documentMargin();
    return lines * fontMetrics().lineSpacing() + int(2 * documentMargin) + margins.top()
           + margins.bottom();
}

void SubtitleTextEditor::fitHeight()
{
    const int lines = shownLines();
    if (lines == m_fittedLines && height() == heightFor(lines)) {
        return;
    }
    m_fittedLines = lines;
    setFixedHeight(heightFor(lines));
    setVerticalScrollBarPolicy(lines >= kMaximumLines ? Qt::ScrollBarAsNeeded
                                                      : Qt::ScrollBarAlwaysOff);
    updateGeometry();
}

} // namespace kestio
