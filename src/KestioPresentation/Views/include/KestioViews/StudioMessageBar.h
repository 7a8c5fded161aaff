#pragma once

#include <QByteArray>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace kestio {

class StudioModel;

// The studio window's message bar: a divider, then the controller's notice looked up as a
// text key and shown literally (selectable), and a close button that dismisses it. Shown
// only while there is a notice. Main thread; observes the controller, owned by the window.
class StudioMessageBar final : public QWidget
{
    Q_OBJECT

public:
    explicit StudioMessageBar(StudioModel &model, QWidget *parent = nullptr);

    // The close button takes keyboard focus or not (none in the editor).
    void setDismissFocusable(bool focusable);

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void noticeDidChange();
    void retranslate();

    StudioModel &m_model;
    QWidget *m_icon;
    QLabel *m_text;
    QToolButton *m_dismiss;
};

} // namespace kestio
