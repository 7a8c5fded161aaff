#pragma once

#include <KestioViews/SoundEffectControls.h>

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace kestio {

class ElidedText;
class InspectorNumber;
class StudioModel;

// The audio section of the inspector's global half, a grid of, in order: the music import
// row while a chosen file is being copied, the music row (the file name elided in the
// middle, "editor.global.music.name", and its remove button), the add-or-replace and the
// music library buttons, the original-sound row (a level field and the mute button) only
// when the take's movie has sound, and the sound effect rows. The library button only
// calls `showMusicLibrary`; everything else is one controller call. Built once and updated
// in place from the controller's notifications. Main thread.
class AudioControls final : public QWidget
{
    Q_OBJECT

public:
    AudioControls(StudioModel &model,
                  std::function<void()> showMusicLibrary,
                  QWidget *parent = nullptr);

    // The file name of the open timeline's music, extension included; none without music.
    std::optional<QString> musicName() const;

    QWidget *importRow() const { return m_importRow; }
    QWidget *musicRow() const { return m_musicRow; }
    QLabel *musicNameLabel() const;
    QToolButton *removeMusicButton() const { return m_remove; }
    QPushButton *addOrReplaceButton() const { return m_addOrReplace; }
    QPushButton *libraryButton() const { return m_library; }
    QWidget *originalAudioRow() const { return m_levelRow; }
    InspectorNumber *originalAudioLevel() const { return m_level; }
    QToolButton *muteButton() const { return m_mute; }
    SoundEffectControls *soundEffects() const { return m_soundEffects; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void removeMusic();
    void refresh();
    void retranslate();

    StudioModel &m_model;
    std::function<void()> m_showMusicLibrary;
    QWidget *m_importRow = nullptr;
    QWidget *m_musicRow = nullptr;
    ElidedText *m_musicName = nullptr;
    QToolButton *m_remove = nullptr;
    QPushButton *m_addOrReplace = nullptr;
    QPushButton *m_library = nullptr;
    QWidget *m_levelRow = nullptr;
    InspectorNumber *m_level = nullptr;
    QToolButton *m_mute = nullptr;
    SoundEffectControls *m_soundEffects = nullptr;
};

} // namespace kestio
