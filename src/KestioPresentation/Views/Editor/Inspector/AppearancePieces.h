#pragma once

#include <KestioPresentation/AppLanguage.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <vector>

namespace kestio {

// Small widgets of the inspector's background, cue and audio sections. Main thread.

// A one-line label that never asks for more width than it gets: it shows the full text
// elided (in the middle or at the end) to its width, with the full text as its accessible
// name and, when asked, as its tooltip. The text is always plain.
class ElidedText final : public QLabel
{
    Q_OBJECT

public:
    ElidedText(Qt::TextElideMode mode, bool fullTextTip, QWidget *parent = nullptr);

    void setFullText(const QString &text);
    const QString &fullText() const { return m_fullText; }
    // Drawn in the secondary label colour, resolved when painting.
    void setSecondary(bool secondary);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void elide();

    Qt::TextElideMode m_mode;
    bool m_fullTextTip;
    bool m_secondary = false;
    QString m_fullText;
};

// A pop-up over options named by text keys, whose item data is the option's index. It
// takes no keyboard focus and keeps its width when its texts are long; `chosen` fires on
// the user's choice only (also of the shown option), never on setCurrent().
class KeyedPicker final : public QComboBox
{
    Q_OBJECT

public:
    KeyedPicker(std::vector<TextKey> optionKeys,
                const QString &identifier,
                const char *accessibleNameKey,
                QWidget *parent = nullptr);

    void setCurrent(int index);

Q_SIGNALS:
    void chosen(int index);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    std::vector<TextKey> m_keys;
    const char *m_accessibleNameKey;
};

// A label showing a text key, looked up again on a language change.
class KeyedLabel final : public QLabel
{
    Q_OBJECT

public:
    explicit KeyedLabel(const char *key, QWidget *parent = nullptr);

    void setKey(const char *key);
    const char *key() const { return m_key; }

protected:
    void changeEvent(QEvent *event) override;

private:
    const char *m_key;
};

// A check box titled by a text key (looked up again on a language change), taking no
// keyboard focus. setValue() shows a value without a signal; `toggled` is the user's.
class KeyedCheckBox final : public QCheckBox
{
    Q_OBJECT

public:
    KeyedCheckBox(const char *key, QWidget *parent = nullptr);

    void setValue(bool on);

protected:
    void changeEvent(QEvent *event) override;

private:
    const char *m_key;
};

// A small turning indicator with the looked-up text `key` beside it, for an import that
// runs.
QWidget *progressRow(const char *key, QWidget *parent);

} // namespace kestio
