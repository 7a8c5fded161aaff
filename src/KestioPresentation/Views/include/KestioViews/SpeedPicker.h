#pragma once

#include <KestioDomain/SpeedSection.h>

#include <QWidget>

class QComboBox;
class QLabel;

namespace kestio {

class StudioModel;

// The pop-up "播放速率" (its title shown beside it) over the nine playback speeds, each as
// its rate text. It shows the speed of the section last set; the user's choice of another
// speed calls the controller's setPlaybackSpeed() with that section exactly as it was
// given. The pop-up takes no keyboard focus; it, comboBox(), carries `identifier` as its
// object name and the title as its accessible name. Main thread.
class SpeedPicker final : public QWidget
{
    Q_OBJECT

public:
    SpeedPicker(StudioModel &model, const QString &identifier, QWidget *parent = nullptr);

    // Shows `section`'s speed (no commit) and makes it the section a choice applies to.
    void setSection(const SpeedSection &section);
    const SpeedSection &section() const { return m_section; }
    QComboBox *comboBox() const { return m_combo; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void choose(int index);

    StudioModel &m_model;
    SpeedSection m_section;
    QLabel *m_title = nullptr;
    QComboBox *m_combo = nullptr;
};

} // namespace kestio
