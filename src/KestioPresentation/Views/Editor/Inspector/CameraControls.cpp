#include "Editor/Inspector/CameraControls.h"

#include <KestioDomain/ZoomSegment.h>
#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioViews/AppearanceBinding.h>
#include <KestioViews/InspectorNumber.h>
#include <KestioViews/SpeedPicker.h>
#include <KestioViews/StudioLanguage.h>

#include <QBoxLayout>
#include <QCheckBox>
#include <QEvent>
#include <QSignalBlocker>

#include <algorithm>

namespace kestio::inspector {

namespace {

constexpr int kSpacing = 8;
constexpr double kDepthStep = 0.25;

// A check box of the editor: no keyboard focus, so Space stays the editor's key.
QCheckBox *makeCheckBox(QWidget *parent)
{
    auto *box = new QCheckBox(parent);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

} // namespace

CameraControls::CameraControls(StudioModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);

    m_speed = new SpeedPicker(model, QStringLiteral("editor.footage.speed"), this);
    column->addWidget(m_speed);

    const std::optional<EditTimeline> &timeline = model.timeline();
    m_depth = new InspectorNumber(
        QT_TRANSLATE_NOOP("Kestio", "默认倍率"),
        timeline ? timeline->zoomScale() : kMinimumZoomDepth,
        {kMinimumZoomDepth, kMaximumZoomDepth},
        QStringLiteral("×"),
        QStringLiteral("editor.global.depth"),
        kDepthStep,
        std::nullopt,
        [this](double depth) {
            // The controller stores the depth as given.
            m_model.adjustZoom(std::clamp(depth, kMinimumZoomDepth, kMaximumZoomDepth));
        },
        this);
    m_depth->commitOn(model);
    column->addWidget(m_depth);

    m_focusActions = makeCheckBox(this);
    connect(m_focusActions, &QCheckBox::toggled, this, [this](bool on) {
        m_model.updateAppearance(
            [on](MovieAppearance &appearance) { appearance.focusActions = on; });
    });
    column->addWidget(m_focusActions);

    m_hideBrowserChrome = makeCheckBox(this);
    m_hideBrowserChrome->setObjectName(QStringLiteral("editor.global.hideBrowserChrome"));
    connect(m_hideBrowserChrome, &QCheckBox::toggled, this, [this](bool on) {
        m_model.updateAppearance(
            [on](MovieAppearance &appearance) { appearance.hidesBrowserChrome = on; });
    });
    column->addWidget(m_hideBrowserChrome);

    retranslate();
    refresh();
}

void CameraControls::refresh()
{
    const std::optional<EditTimeline> &timeline = m_model.timeline();
    if (!timeline) {
        return;
    }
    const std::vector<SpeedSection> &sections = timeline->speedSections();
    const bool oneSection = sections.size() == 1 && !timeline->isEmpty();
    if (oneSection) {
        m_speed->setSection(sections.front());
    }
    m_speed->setVisible(oneSection);
    m_depth->setValue(timeline->zoomScale());

    const MovieAppearance &appearance = timeline->appearance();
    {
        const QSignalBlocker blocker(m_focusActions);
        m_focusActions->setChecked(appearance.focusActions);
    }
    {
        const QSignalBlocker blocker(m_hideBrowserChrome);
        m_hideBrowserChrome->setChecked(appearance.hidesBrowserChrome);
    }
    const std::optional<DemoTake> &take = m_model.take();
    m_hideBrowserChrome->setVisible(take && take->hasBrowserViewport());
}

void CameraControls::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

void CameraControls::retranslate()
{
    m_focusActions->setText(interfaceText(QT_TRANSLATE_NOOP("Kestio", "自动聚焦操作")));
    m_hideBrowserChrome->setText(
        interfaceText(QT_TRANSLATE_NOOP("Kestio", "隐藏浏览器地址栏和标签栏")));
}

} // namespace kestio::inspector
