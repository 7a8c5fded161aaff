#include "Editor/Inspector/SegmentControls.h"

#include <KestioPresentation/StudioModel.h>
#include <KestioViews/SubtitleTextEditor.h>

#include <QVBoxLayout>

namespace kestio {

SubtitleControls::SubtitleControls(StudioModel &model,
                                   const SubtitleSegment &subtitle,
                                   QWidget *parent)
    : QWidget(parent)
    , m_id(subtitle.id())
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_heading = new SegmentHeading(QT_TRANSLATE_NOOP("Kestio", "字幕"),
                                   QStringLiteral("editor.subtitle.range"),
                                   QT_TRANSLATE_NOOP("Kestio", "这条字幕位于已删除的画面中。"),
                                   this);
    column->addWidget(m_heading);

    // The text goes to the subtitle it was typed for, even when another one is selected
    // by the time the editor hands it over.
    QPointer<StudioModel> controller(&model);
    m_editor = new SubtitleTextEditor(
        QString::fromStdString(subtitle.text()),
        [controller, id = m_id](const QString &text) {
            if (controller) {
                controller->setSubtitleText(text.toStdString(), id);
            }
        },
        this);
    m_editor->setObjectName(QStringLiteral("editor.subtitle.text"));
    m_editor->commitOn(model);
    column->addWidget(m_editor);
}

void SubtitleControls::update(const SubtitleSegment &subtitle, const EditTimeline &timeline)
{
    m_heading->setRange(timeline.outputRange(subtitle));
    m_editor->setStoredText(QString::fromStdString(subtitle.text()));
}

} // namespace kestio
