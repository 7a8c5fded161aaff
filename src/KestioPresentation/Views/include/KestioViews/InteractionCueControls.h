#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;

namespace kestio {

class KeyedCheckBox;
class KeyedPicker;
class StudioModel;

// The interaction-cue section of the inspector's global half: the cursor style picker
// ("editor.global.cursor"), the click-ripple check box and, only when the open take has
// key captions, the key-caption check box. Built once and updated in place from the
// controller; each user change is one appearance edit, committed only when it changes the
// appearance. Main thread.
class InteractionCueControls final : public QWidget
{
    Q_OBJECT

public:
    explicit InteractionCueControls(StudioModel &model, QWidget *parent = nullptr);

    QComboBox *cursorPicker() const;
    QCheckBox *clickRipples() const;
    QCheckBox *keyCaptions() const;

private:
    void refresh();

    StudioModel &m_model;
    KeyedPicker *m_cursor = nullptr;
    KeyedCheckBox *m_ripples = nullptr;
    KeyedCheckBox *m_keys = nullptr;
};

} // namespace kestio
