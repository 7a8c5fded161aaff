#include "Editor/Inspector/CameraControls.h"
#include "Editor/Inspector/FootageInfo.h"
#include "Editor/Inspector/InspectorDisclosure.h"
#include "Editor/Workbench/WorkbenchPieces.h"

#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioViews/AudioControls.h>
#include <KestioViews/BackgroundControls.h>
#include <KestioViews/EditorInspector.h>
#include <KestioViews/EditorSegmentInspector.h>
#include <KestioViews/EditorWorkbench.h>
#include <KestioViews/InteractionCueControls.h>
#include <KestioViews/MusicLibraryView.h>
#include <KestioViews/StudioIcon.h>
#include <KestioViews/StudioLanguage.h>
#include <KestioViews/StudioScrollView.h>
#include <KestioViews/StudioSegmentedControl.h>
#include <KestioViews/StudioStyle.h>

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>

namespace kestio {

namespace {

constexpr int kPadding = 16;
constexpr int kHeaderSpacing = 10;
constexpr int kTitleIcon = 16;
constexpr int kTitleSpacing = 6;
constexpr int kSegmentOption = 0;
constexpr int kGlobalOption = 1;

struct SectionInfo
{
    const char *raw;
    const char *title;
    bool openAtFirst;
};

constexpr std::array<SectionInfo, EditorInspector::kSections.size()> kSectionInfo = {{
    {"camera", QT_TRANSLATE_NOOP("Kestio", "镜头与播放"), true},
    {"background", QT_TRANSLATE_NOOP("Kestio", "背景"), true},
    {"cues", QT_TRANSLATE_NOOP("Kestio", "操作提示"), false},
    {"audio", QT_TRANSLATE_NOOP("Kestio", "音频"), false},
    {"info", QT_TRANSLATE_NOOP("Kestio", "素材信息"), false},
}};

const SectionInfo &info(EditorInspector::Section section)
{
    return kSectionInfo[std::size_t(section)];
}

// The header's symbol, drawn at paint time so it follows the theme and the screen's scale.
class TitleIcon final : public QWidget
{
public:
    explicit TitleIcon(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(kTitleIcon, kTitleIcon);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        StudioIcon::named(QStringLiteral("slider.horizontal.3")).paint(&painter, rect());
    }
};

} // namespace

const char *EditorInspector::rawValue(Section section)
{
    return info(section).raw;
}

std::optional<EditorInspector::Section> EditorInspector::section(const QString &raw)
{
    for (const Section candidate : kSections) {
        if (raw == QLatin1String(rawValue(candidate))) {
            return candidate;
        }
    }
    return std::nullopt;
}

EditorInspector::EditorInspector(StudioModel &model, StudioViewServices services, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("editor.inspector"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(makeDivider(Qt::Horizontal, this));

    m_scroll = new StudioScrollView(Qt::Vertical, this);
    m_scroll->setObjectName(QStringLiteral("editor.inspector.scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Only text fields take the focus in the editor: a click on a check box or a header
    // would otherwise hand it to the scroll view and finish the field being typed in.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    // The column paints its colour behind the scrolled content.
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content = new QWidget(m_scroll);
    m_content->setObjectName(QStringLiteral("editor.inspector.content"));
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    content->setSpacing(0);
    m_segmentHalf = new EditorSegmentInspector(m_model, m_content);
    content->addWidget(m_segmentHalf);
    m_globalHalf = globalControls();
    content->addWidget(m_globalHalf);
    content->addStretch(1);
    m_scroll->setWidget(m_content);
    m_content->setAutoFillBackground(false); // setWidget() turned it on
    column->addWidget(m_scroll, 1);

    connect(&m_model, &StudioModel::timelineChanged, this, [this] {
        m_camera->refresh();
        refreshScope();
    });
    connect(&m_model, &StudioModel::takeChanged, this, &EditorInspector::refreshTake);
    connect(&m_model, &StudioModel::editorSelectionChanged, this, &EditorInspector::refreshScope);
    connect(&m_model, &StudioModel::exportingChanged, this, &EditorInspector::refreshAvailability);
    retranslate();
    refreshTake();
    refreshScope();
    refreshAvailability();
}

EditorInspector::~EditorInspector()
{
    // A field hidden with its children still commits its draft; this column is gone by then.
    disconnect(&m_model, nullptr, this, nullptr);
}

QWidget *EditorInspector::makeHeader()
{
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("editor.inspector.header"));
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kHeaderSpacing);

    auto *label = new QWidget(header);
    auto *row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kTitleSpacing);
    row->addWidget(new TitleIcon(label), 0, Qt::AlignVCenter);
    m_title = new QLabel(label);
    m_title->setObjectName(QStringLiteral("editor.inspector.title"));
    m_title->setFont(StudioStyle::sectionTitle());
    row->addWidget(m_title, 1);
    column->addWidget(label);

    m_scopeControl = new StudioSegmentedControl(
        {QT_TRANSLATE_NOOP("Kestio", "片段"), QT_TRANSLATE_NOOP("Kestio", "全局")},
        QStringLiteral("editor.inspector.scope"),
        QT_TRANSLATE_NOOP("Kestio", "属性范围"),
        header);
    connect(m_scopeControl, &StudioSegmentedControl::chosen, this, [this](int index) {
        chooseScope(index == kSegmentOption ? InspectorScope::Segment : InspectorScope::Global);
    });
    column->addWidget(m_scopeControl);
    return header;
}

QWidget *EditorInspector::globalControls()
{
    auto *half = new QWidget(m_content);
    half->setObjectName(QStringLiteral("editor.inspector.global"));
    auto *column = new QVBoxLayout(half);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_camera = new inspector::CameraControls(m_model, half);
    m_info = new inspector::FootageInfo(m_model, half);
    auto *audio = new AudioControls(
        m_model,
        [this] { setShowMusicLibrary(true); },
        half);
    const std::array<QWidget *, kSections.size()> contents = {
        m_camera,
        new BackgroundControls(m_model, half),
        new InteractionCueControls(m_model, half),
        audio,
        m_info};
    for (const Section section : kSections) {
        const SectionInfo &about = info(section);
        if (section != Section::Camera) {
            QWidget *rule = makeSectionRule(half);
            column->addWidget(rule);
            if (section == Section::Info) {
                m_infoRule = rule;
            }
        }
        auto *disclosure = new InspectorDisclosure(about.title,
                                                   QStringLiteral("editor.inspector.section.")
                                                       + QLatin1String(about.raw),
                                                   contents[std::size_t(section)],
                                                   about.openAtFirst,
                                                   half);
        m_sections[std::size_t(section)] = disclosure;
        column->addWidget(disclosure);
    }
    return half;
}

void EditorInspector::bindTo(EditorWorkbench &workbench)
{
    m_writeScope = [&workbench](InspectorScope scope) {
        workbench.setScope(scope);
    };
    setStartTargeting([&workbench](const Uuid &zoom) { workbench.startTargeting(zoom); });
    connect(&workbench, &EditorWorkbench::scopeChanged, this, [this, &workbench] {
        setScope(workbench.scope());
    });
    connect(&workbench, &EditorWorkbench::targetZoomIDChanged, this, [this, &workbench] {
        setTargetZoomID(workbench.targetZoomID());
    });
    setScope(workbench.scope());
    setTargetZoomID(workbench.targetZoomID());
}

void EditorInspector::setScope(InspectorScope scope)
{
    m_scope = scope;
    refreshScope();
}

void EditorInspector::setTargetZoomID(std::optional<Uuid> zoom)
{
    m_targetZoomID = std::move(zoom);
    m_segmentHalf->setTargetZoomID(m_targetZoomID);
    refreshAvailability();
}

void EditorInspector::setStartTargeting(std::function<void(const Uuid &)> start)
{
    m_segmentHalf->setStartTargeting(std::move(start));
}

void EditorInspector::chooseScope(InspectorScope scope)
{
    if (scope == InspectorScope::Segment && !m_model.segment(m_model.editorSelection())) {
        // The control shows the scope that stays.
        refreshScope();
        return;
    }
    Q_EMIT scopeChosen(scope);
    if (m_writeScope) {
        m_writeScope(scope);
    } else {
        setScope(scope);
    }
}

bool EditorInspector::showsSegmentHalf() const
{
    return m_model.timeline() && m_scope == InspectorScope::Segment
           && m_model.segment(m_model.editorSelection());
}

bool EditorInspector::isExpanded(Section section) const
{
    return disclosure(section)->isOpen();
}

void EditorInspector::toggleSection(Section section)
{
    disclosure(section)->header()->click();
}

QWidget *EditorInspector::sectionContent(Section section) const
{
    return disclosure(section)->content();
}

InspectorDisclosure *EditorInspector::disclosure(Section section) const
{
    return m_sections[std::size_t(section)];
}

void EditorInspector::setShowMusicLibrary(bool show)
{
    if (show == showsMusicLibrary()) {
        return;
    }
    if (!show) {
        m_sheet->close();
        return;
    }
    m_sheet =
        MusicLibraryView::present(m_model, MusicLibraryMode::ApplyToRecording, m_services, this);
    connect(m_sheet, &QObject::destroyed, this, [this] { Q_EMIT showMusicLibraryChanged(); });
    Q_EMIT showMusicLibraryChanged();
}

MusicLibraryView *EditorInspector::musicLibrary() const
{
    return m_sheet;
}

void EditorInspector::refreshScope()
{
    const bool resolves = m_model.segment(m_model.editorSelection()).has_value();
    m_scopeControl->setOptionEnabled(kSegmentOption, resolves);
    m_scopeControl->setCurrent(m_scope == InspectorScope::Segment ? kSegmentOption : kGlobalOption);
    const bool hasTimeline = m_model.timeline().has_value();
    const bool segment = showsSegmentHalf();
    // Hide before show, so a field of the half going away commits while its half is still
    // laid out.
    if (segment) {
        m_globalHalf->setVisible(false);
        m_segmentHalf->setVisible(true);
    } else {
        m_segmentHalf->setVisible(false);
        m_globalHalf->setVisible(hasTimeline);
    }
}

void EditorInspector::refreshTake()
{
    const bool hasTake = m_model.take().has_value();
    m_infoRule->setVisible(hasTake);
    disclosure(Section::Info)->setVisible(hasTake);
    m_info->refresh();
    m_camera->refresh();
}

void EditorInspector::refreshAvailability()
{
    const bool targeting = m_targetZoomID.has_value();
    m_scopeControl->setEnabled(!targeting);
    m_content->setEnabled(!targeting && !m_model.exporting());
}

void EditorInspector::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), StudioStyle::panel());
}

void EditorInspector::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

void EditorInspector::retranslate()
{
    m_title->setText(interfaceText(QT_TRANSLATE_NOOP("Kestio", "检查器")));
}

} // namespace kestio
