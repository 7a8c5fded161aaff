#pragma once

#include <QWidget>

class QCheckBox;

namespace kestio {

class InspectorNumber;
class SpeedPicker;
class StudioModel;

namespace inspector {

// The camera and playback section's content: the speed picker (only for a non-empty
// timeline of exactly one section), the default zoom depth, automatic focus and, only for
// a take with a browser page, hiding the browser's chrome. Made once; refresh() sets the
// values from the controller with signals blocked, so only the user's own changes commit.
// Main thread; the controller outlives it.
class CameraControls final : public QWidget
{
    Q_OBJECT

public:
    explicit CameraControls(StudioModel &model, QWidget *parent = nullptr);

    void refresh();

    SpeedPicker *speedPicker() const { return m_speed; }
    InspectorNumber *depth() const { return m_depth; }
    QCheckBox *focusActions() const { return m_focusActions; }
    QCheckBox *hideBrowserChrome() const { return m_hideBrowserChrome; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    StudioModel &m_model;
    SpeedPicker *m_speed = nullptr;
    InspectorNumber *m_depth = nullptr;
    QCheckBox *m_focusActions = nullptr;
    QCheckBox *m_hideBrowserChrome = nullptr;
};

} // namespace inspector

} // namespace kestio
