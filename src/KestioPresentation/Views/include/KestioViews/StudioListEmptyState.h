#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QSpacerItem;

namespace kestio {

// What a list shows instead of rows when it has none: an optional symbol (hidden from
// accessibility), a title, an optional detail that wraps centred, and one primary-action
// button carrying `actionIdentifier` as its object name. The texts are keys, looked up again
// on every language change. Takes the full width, padded 16, 10 between items. Main thread.
class StudioListEmptyState final : public QWidget
{
    Q_OBJECT

public:
    struct Content
    {
        const char *title = "";
        std::optional<QString> systemImage;
        const char *detail = nullptr;
        const char *actionTitle = "";
        QString actionIdentifier;
    };

    StudioListEmptyState(Content content, std::function<void()> action, QWidget *parent = nullptr);

    // Another placeholder in the same place (an empty library, then a search without
    // matches) without recreating the widget.
    void setContent(Content content);
    void setAction(std::function<void()> action);
    const Content &content() const { return m_content; }

    // Where the symbol is painted; empty without one.
    QRect symbolRect() const;
    QLabel *titleLabel() const { return m_title; }
    QLabel *detailLabel() const { return m_detail; }
    QPushButton *actionButton() const { return m_button; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void restyle();

    Content m_content;
    std::function<void()> m_action;
    QSpacerItem *m_symbolSpace = nullptr;
    QSpacerItem *m_symbolGap = nullptr;
    QLabel *m_title;
    QLabel *m_detail;
    QPushButton *m_button;
};

} // namespace kestio
