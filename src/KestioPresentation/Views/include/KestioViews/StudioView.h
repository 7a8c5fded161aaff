#pragma once

#include <KestioApplication/RecordingSelection.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioPresentation/StudioValues.h>
#include <KestioViews/StudioScreens.h>
#include <KestioViews/StudioViewServices.h>

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>

class QStackedWidget;

namespace kestio {

class SetupPreview;
class StudioMessageBar;

// The studio window's content: the screen of the controller's stage (the library, one
// setup for the four recording stages, a fresh editor each time editing begins), under it
// the message bar and, in the recording stages, the action bar; the music library sheet.
// It starts the library's load each time the library is shown and forgets it when the
// library goes, re-reads the permissions when the studio becomes active during setup, and
// makes the setup's preview stale whenever the source or the stage changes.
//
// Main thread. Observes the controller (which outlives it); owns its screens, the preview
// state and the sheet. Made fresh each time the window opens.
class StudioView final : public QWidget
{
    Q_OBJECT

public:
    enum class Branch {
        Library,
        Setup,
        Editor,
    };

    StudioView(StudioModel &model, StudioViewServices services, QWidget *parent = nullptr);
    ~StudioView() override;

    StudioModel &model() const { return m_model; }
    Branch branch() const { return m_branch; }
    // The screen shown now.
    QWidget *screen() const { return m_screen; }
    QWidget *actionBar() const { return m_actionBar; }
    StudioMessageBar *messageBar() const { return m_messageBar; }
    SetupPreview &preview() const { return *m_preview; }

    bool showsMusicLibrary() const { return m_sheet != nullptr; }
    void setShowMusicLibrary(bool show);

Q_SIGNALS:
    void showMusicLibraryChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    static Branch branchOf(StudioModel::Stage stage);

    void stageDidChange();
    void showBranch(Branch branch);
    void updateLibraryShown();
    void sourceDidChange();
    void applicationStateDidChange(Qt::ApplicationState state);

    StudioModel &m_model;
    StudioViewServices m_services;
    SetupPreview *m_preview;
    StudioScreenContext m_context;
    QStackedWidget *m_stack;
    StudioMessageBar *m_messageBar;
    QWidget *m_actionBarSlot;
    Branch m_branch = Branch::Library;
    QPointer<QWidget> m_screen;
    QPointer<QWidget> m_actionBar;
    QPointer<QDialog> m_sheet;
    bool m_shown = false;
    bool m_libraryShown = false;

    // The last values the change observers compared against.
    StudioSourceMode m_lastSourceMode;
    std::optional<RecordingSelection> m_lastSelection;
    std::optional<std::int32_t> m_lastTargetPID;
    StudioModel::Stage m_lastStage;
};

} // namespace kestio
