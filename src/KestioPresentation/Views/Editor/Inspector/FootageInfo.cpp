#include "Editor/Inspector/FootageInfo.h"

#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioPresentation/WorkbenchTime.h>
#include <KestioViews/StudioLanguage.h>

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>

namespace kestio::inspector {

namespace {

constexpr int kSpacing = 8;

// A row with its title at the leading edge and its value at the trailing one.
QWidget *makeRow(QLabel *&title, QLabel *&value, const char *identifier, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    title = new QLabel(row);
    layout->addWidget(title);
    layout->addStretch(1);
    value = new QLabel(row);
    value->setObjectName(QString::fromLatin1(identifier));
    value->setTextFormat(Qt::PlainText);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(value);
    return row;
}

} // namespace

FootageInfo::FootageInfo(StudioModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);
    column->addWidget(makeRow(m_durationTitle, m_duration, "editor.info.duration", this));
    // Noto Sans CJK's digits are all of one width, as the time text wants.
    m_keyCueRow = makeRow(m_keyCuesTitle, m_keyCues, "editor.info.keyCues", this);
    column->addWidget(m_keyCueRow);
    retranslate();
    refresh();
}

void FootageInfo::refresh()
{
    const std::optional<DemoTake> &take = m_model.take();
    if (!take) {
        return;
    }
    m_duration->setText(workbenchTime(take->duration, 2));
    m_keyCues->setText(QString::number(take->cues.size()));
    m_keyCueRow->setVisible(!take->cues.empty());
}

void FootageInfo::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

void FootageInfo::retranslate()
{
    m_durationTitle->setText(interfaceText(QT_TRANSLATE_NOOP("Kestio", "原始时长")));
    m_keyCuesTitle->setText(interfaceText(QT_TRANSLATE_NOOP("Kestio", "已录按键提示")));
}

} // namespace kestio::inspector
