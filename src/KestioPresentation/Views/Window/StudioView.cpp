#include <KestioPresentation/StudioModel.h>
#include <KestioViews/MusicLibraryView.h>
#include <KestioViews/SetupPreview.h>
#include <KestioViews/StudioMessageBar.h>
#include <KestioViews/StudioStyle.h>
#include <KestioViews/StudioView.h>

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kestio {

StudioView::StudioView(StudioModel &model, StudioViewServices services, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_services(std::move(services))
    , m_preview(new SetupPreview(this))
    , m_context{m_model,
                m_services,
                *m_preview,
                [this] {
                    setShowMusicLibrary(true);
                }}
    , m_stack(new QStackedWidget(this))
    , m_messageBar(new StudioMessageBar(model, this))
    , m_actionBarSlot(new QWidget(this))
    , m_lastSourceMode(model.sourceMode())
    , m_lastSelection(model.selection())
    , m_lastTargetPID(model.targetPID())
    , m_lastStage(model.stage())
{
    setObjectName(QStringLiteral("studio.root"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_messageBar);
    layout->addWidget(m_actionBarSlot);
    auto *barLayout = new QVBoxLayout(m_actionBarSlot);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    m_actionBarSlot->hide();

    connect(&m_model, &StudioModel::stageChanged, this, &StudioView::stageDidChange);
    // `selection` has no signal of its own: it is derived from these on every read.
    for (auto changed : {&StudioModel::sourceModeChanged,
                         &StudioModel::catalogChanged,
                         &StudioModel::displayIDChanged,
                         &StudioModel::windowIDChanged,
                         &StudioModel::applicationPIDChanged,
                         &StudioModel::targetPIDChanged}) {
        connect(&m_model, changed, this, &StudioView::sourceDidChange);
    }
    connect(qApp,
            &QGuiApplication::applicationStateChanged,
            this,
            &StudioView::applicationStateDidChange);

    showBranch(branchOf(m_model.stage()));
}

StudioView::~StudioView()
{
    // Going away while the library is shown is the library disappearing.
    if (m_libraryShown) {
        m_model.forgetRecordingsLoad();
    }
}

StudioView::Branch StudioView::branchOf(StudioModel::Stage stage)
{
    switch (stage) {
    case StudioModel::Stage::Library:
        return Branch::Library;
    case StudioModel::Stage::Setup:
    case StudioModel::Stage::Starting:
    case StudioModel::Stage::Recording:
    case StudioModel::Stage::Stopping:
        return Branch::Setup;
    case StudioModel::Stage::Editing:
        return Branch::Editor;
    }
    return Branch::Library;
}

void StudioView::setShowMusicLibrary(bool show)
{
    if (show == showsMusicLibrary()) {
        return;
    }
    if (!show) {
        m_sheet->close();
        return;
    }
    m_sheet = MusicLibraryView::present(m_model, MusicLibraryMode::Manage, m_services, this);
    connect(m_sheet, &QObject::destroyed, this, [this] { Q_EMIT showMusicLibraryChanged(); });
    Q_EMIT showMusicLibraryChanged();
}

void StudioView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Installed on every show as well as by the application; both open this window.
    if (m_services.openStudio) {
        m_model.setReopenStudio(m_services.openStudio);
    }
    m_shown = true;
    updateLibraryShown();
}

void StudioView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), StudioStyle::canvas());
}

void StudioView::stageDidChange()
{
    const StudioModel::Stage stage = m_model.stage();
    const Branch branch = branchOf(stage);
    if (branch != m_branch) {
        showBranch(branch);
    }
    if (stage != m_lastStage) {
        m_lastStage = stage;
        m_preview->renew();
    }
}

void StudioView::showBranch(Branch branch)
{
    const bool libraryWasShown = m_libraryShown;
    if (m_screen) {
        m_stack->removeWidget(m_screen);
        delete m_screen.data();
    }
    if (m_actionBar) {
        delete m_actionBar.data();
    }
    if (libraryWasShown) {
        m_libraryShown = false;
        m_model.forgetRecordingsLoad();
    }
    m_branch = branch;
    QWidget *screen = nullptr;
    switch (branch) {
    case Branch::Library:
        screen = makeLibraryScreen(m_context, m_stack);
        screen->setObjectName(QStringLiteral("studio.library"));
        break;
    case Branch::Setup:
        screen = makeSetupScreen(m_context, m_stack);
        screen->setObjectName(QStringLiteral("studio.setup"));
        m_actionBar = makeRecordingActionBar(m_context, m_actionBarSlot);
        m_actionBar->setObjectName(QStringLiteral("studio.actionBar"));
        m_actionBarSlot->layout()->addWidget(m_actionBar);
        break;
    case Branch::Editor:
        screen = makeEditorScreen(m_context, m_stack);
        screen->setObjectName(QStringLiteral("studio.editor"));
        break;
    }
    m_screen = screen;
    m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
    m_actionBarSlot->setVisible(branch == Branch::Setup);
    // In the editor only text fields take focus, so its keys always reach its shortcuts.
    m_messageBar->setDismissFocusable(branch != Branch::Editor);
    updateLibraryShown();
}

void StudioView::updateLibraryShown()
{
    // Hiding or minimizing the window leaves the library where it is; closing the window
    // deletes this view, which forgets the load.
    const bool shown = m_branch == Branch::Library && m_shown;
    if (shown == m_libraryShown) {
        return;
    }
    m_libraryShown = shown;
    if (shown) {
        // The controller decides whether a load runs; nothing waits for it here.
        auto load = m_model.loadRecordingsIfNeeded();
        Q_UNUSED(load);
    } else {
        m_model.forgetRecordingsLoad();
    }
}

void StudioView::sourceDidChange()
{
    const StudioSourceMode mode = m_model.sourceMode();
    std::optional<RecordingSelection> selection = m_model.selection();
    const std::optional<std::int32_t> target = m_model.targetPID();
    // The controller signals equal values too: only a real change makes the preview stale.
    if (mode == m_lastSourceMode && selection == m_lastSelection && target == m_lastTargetPID) {
        return;
    }
    m_lastSourceMode = mode;
    m_lastSelection = std::move(selection);
    m_lastTargetPID = target;
    m_preview->renew();
}

void StudioView::applicationStateDidChange(Qt::ApplicationState state)
{
    // The controller re-reads the permissions in setup only and prompts for nothing.
    if (state == Qt::ApplicationActive && m_model.stage() == StudioModel::Stage::Setup) {
        m_model.recheckPermissions();
    }
}

} // namespace kestio
