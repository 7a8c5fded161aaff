#pragma once

#include <QWidget>

class QLabel;

namespace kestio {

class StudioModel;

namespace inspector {

// The footage information section's content: the take's length (two minute digits at
// least) and, only when it has key cues, how many were recorded. Made once; refresh() sets
// the texts from the controller's take. Main thread; the controller outlives it.
class FootageInfo final : public QWidget
{
    Q_OBJECT

public:
    explicit FootageInfo(StudioModel &model, QWidget *parent = nullptr);

    void refresh();

    QLabel *duration() const { return m_duration; }
    QLabel *keyCues() const { return m_keyCues; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    StudioModel &m_model;
    QLabel *m_durationTitle = nullptr;
    QLabel *m_duration = nullptr;
    QWidget *m_keyCueRow = nullptr;
    QLabel *m_keyCuesTitle = nullptr;
    QLabel *m_keyCues = nullptr;
};

} // namespace inspector

} // namespace kestio
