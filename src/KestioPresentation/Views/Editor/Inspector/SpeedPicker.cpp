#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioPresentation/TimelineTexts.h>
#include <KestioViews/SpeedPicker.h>
#include <KestioViews/StudioStyle.h>

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QSignalBlocker>

#include <algorithm>

namespace kestio {

namespace {

int indexOf(PlaybackSpeed speed)
{
    const auto *at = std::find(kAllPlaybackSpeeds.begin(), kAllPlaybackSpeeds.end(), speed);
    return at == kAllPlaybackSpeeds.end() ? -1 : int(at - kAllPlaybackSpeeds.begin());
}

} // namespace

SpeedPicker::SpeedPicker(StudioModel &model, const QString &identifier, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_title(new QLabel(this))
    , m_combo(new QComboBox(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setBuddy(m_combo);
    row->addWidget(m_title);
    m_combo->setObjectName(identifier);
    m_combo->setFocusPolicy(Qt::NoFocus);
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    StudioStyle::setControlSize(m_combo, StudioStyle::ControlSize::Small);
    for (std::size_t index = 0; index < kAllPlaybackSpeeds.size(); ++index) {
        m_combo->addItem(QString());
    }
    row->addWidget(m_combo);
    row->addStretch(1);
    connect(m_combo, &QComboBox::activated, this, &SpeedPicker::choose);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    retranslate();
    setSection(m_section);
}

void SpeedPicker::setSection(const SpeedSection &section)
{
    m_section = section;
    const QSignalBlocker blocker(m_combo);
    m_combo->setCurrentIndex(indexOf(section.speed));
}

void SpeedPicker::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) {
        retranslate();
    }
}

void SpeedPicker::retranslate()
{
    const QString title = AppLanguage::current().text("播放速率");
    m_title->setText(title);
    m_combo->setAccessibleName(title);
    // The rates follow the default locale's decimal separator and are never looked up.
    for (std::size_t index = 0; index < kAllPlaybackSpeeds.size(); ++index) {
        m_combo->setItemText(int(index), displayRate(kAllPlaybackSpeeds[index]));
    }
}

void SpeedPicker::choose(int index)
{
    if (index < 0 || index >= int(kAllPlaybackSpeeds.size())) {
        return;
    }
    const PlaybackSpeed speed = kAllPlaybackSpeeds[std::size_t(index)];
    if (speed != m_section.speed) {
        // A copy: the controller's notification may hand the picker a new section meanwhile.
        const SpeedSection section = m_section;
        m_model.setPlaybackSpeed(speed, section);
    }
}

} // namespace kestio
