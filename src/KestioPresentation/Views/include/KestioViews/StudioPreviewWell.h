#pragma once

#include <QWidget>

namespace kestio {

// The framed well previews sit in: takes all the space it is offered, lays its content out
// centred (content that expands fills it), and paints a rounded rectangle of radius 14 in
// StudioStyle::well() with a one-pixel hairline drawn inside its edge. Main thread.
class StudioPreviewWell final : public QWidget
{
    Q_OBJECT

public:
    explicit StudioPreviewWell(QWidget *parent = nullptr);

    // Takes ownership; replaces (and deletes) the previous content.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *m_content = nullptr;
};

// The decoration of the design: `content` placed in a new preview well.
StudioPreviewWell *studioPreviewWell(QWidget *content, QWidget *parent = nullptr);

} // namespace kestio
