#pragma once

#include <QObject>

class QComboBox;
class QGridLayout;
class QWidget;

namespace kestio {

class KeyedLabel;
class KeyedPicker;
class StudioModel;

// The click and typing sound rows of the audio section: a title and a picker each
// ("editor.global.clickSound", "editor.global.typingSound"), placed as two rows of the
// host's two-column grid. The click row shows only when the open take has clicks, the
// typing row only when it has typing or a selection. Updated in place from the controller;
// a choice is one appearance edit, committed only when it changes the appearance. The
// widgets are children of `parent`. Main thread.
class SoundEffectControls final : public QObject
{
    Q_OBJECT

public:
    SoundEffectControls(StudioModel &model, QGridLayout &grid, int firstRow, QWidget *parent);

    // Whether the open take has a click sample; false without a take.
    bool takeHasClick() const;
    // Whether it has a typing or selection sample; false without a take.
    bool takeHasTyping() const;

    QComboBox *clickSoundPicker() const;
    QComboBox *typingSoundPicker() const;

    void refresh();

private:
    StudioModel &m_model;
    KeyedLabel *m_clickTitle = nullptr;
    KeyedPicker *m_click = nullptr;
    KeyedLabel *m_typingTitle = nullptr;
    KeyedPicker *m_typing = nullptr;
};

} // namespace kestio
