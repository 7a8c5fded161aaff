#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace kestio {

// The header of a collapsible inspector section: the triangle mark (down while open) and
// the group title across the whole width, every pixel of which takes the press. Its
// accessible value reads 已展开 or 已收起. Takes no keyboard focus. Main thread.
class DisclosureHeader final : public QAbstractButton
{
    Q_OBJECT

public:
    DisclosureHeader(const char *titleKey, const QString &identifier, QWidget *parent = nullptr);

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    // The looked-up 已展开 or 已收起.
    QString accessibleValue() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    const char *m_titleKey;
    bool m_open = false;
};

// One collapsible section: the header above its content, which is shown, padded 16 pixels
// on the leading side and 4 above, only while the section is open; no animation. A press on
// the header flips it. Main thread; owns the content.
class InspectorDisclosure final : public QWidget
{
    Q_OBJECT

public:
    InspectorDisclosure(const char *titleKey,
                        const QString &identifier,
                        QWidget *content,
                        bool open,
                        QWidget *parent = nullptr);

    bool isOpen() const { return m_header->isOpen(); }
    void setOpen(bool open);
    DisclosureHeader *header() const { return m_header; }
    QWidget *content() const { return m_content; }

Q_SIGNALS:
    void toggled(bool open);

private:
    DisclosureHeader *m_header;
    QWidget *m_body;
    QWidget *m_content;
};

// The rule between two sections: a hairline with 6 pixels above and below.
QWidget *makeSectionRule(QWidget *parent);

} // namespace kestio
