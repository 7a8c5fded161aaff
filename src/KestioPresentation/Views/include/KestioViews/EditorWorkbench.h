#pragma once

#include <KestioDomain/Geometry.h>
#include <KestioDomain/Uuid.h>
#include <KestioViews/EditorShortcuts.h>
#include <KestioViews/InspectorScope.h>
#include <KestioViews/WindowKeyCommands.h>

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QPushButton;

namespace kestio {

class StudioModel;
class StudioWorkspaceTitle;
struct MovieExportDestination;

// The editing screen: a toolbar over the preview well with its transport bar and the
// timeline, and the inspector as a column on the right. Owns the screen's view state (the
// inspector's scope and visibility, timeline focus, the zoom whose centre is being picked)
// and turns the window's key presses into editor commands through the shortcuts. Holds no
// editing data: every change is one controller operation, everything shown is read from
// the controller.
//
// The preview, transport, timeline and inspector are slots that their own screens fill;
// until then each holds an empty panel of its size and colour.
//
// Main thread. Owns its widgets; the controller and the shortcut store outlive it.
class EditorWorkbench final : public QWidget
{
    Q_OBJECT

public:
    // Reveals an exported file in the desktop's file manager.
    using RevealFile = std::function<void(const std::filesystem::path &)>;
    // The export panel, as StudioModel::ChooseExport.
    using ChooseExport = std::function<std::optional<MovieExportDestination>(Size videoSize)>;

    EditorWorkbench(StudioModel &model, EditorShortcuts &shortcuts, QWidget *parent = nullptr);
    ~EditorWorkbench() override;

    // Services of the shell; without a reveal the toolbar offers none.
    void setRevealFile(RevealFile reveal);
    void setKeyboardLayout(KeyboardLayout layout);
    // The export panel's chooser; until it is set the export asks for a file name.
    void setChooseExport(ChooseExport choose);

    // The slots, filled by the screens that draw them; each takes ownership and replaces
    // the empty panel.
    void setPreview(QWidget *preview);
    void setTransport(QWidget *transport);
    void setTimeline(QWidget *timeline);
    void setInspector(QWidget *inspector);

    // View state.
    bool timelineFocused() const { return m_timelineFocused; }
    bool inspectorVisible() const { return m_inspectorVisible; }
    void setInspectorVisible(bool visible);
    InspectorScope scope() const { return m_scope; }
    void setScope(InspectorScope scope);
    const std::optional<Uuid> &targetZoomID() const { return m_targetZoomID; }
    // Ends zoom-centre targeting (the targeting bar's cancel, a successful pick).
    void endTargeting();
    // The preview picker's click, normalized to the picture: fixes the targeted zoom's
    // centre there, and ends targeting when the controller took it.
    void fixPoint(Point point);

    // Playback, frame steps and the transport bar: a timeline with length, a player, no
    // render, no export and no targeting.
    bool canNavigate() const;
    // The text key of the toolbar's activity: export, then music import, then the preview.
    const char *activityLabel() const;

    // Enters zoom-centre targeting for the selected zoom when the preview can show it:
    // pauses and seeks into the zoom's output range.
    void startTargeting(const Uuid &zoom);

    // The key dispatch, in two halves for the window's key filter: whether the key would
    // be taken (no side effects), and taking it.
    bool matchesKey(const EditorKeyPress &press) const;
    void performKey(const EditorKeyPress &press);
    // Both at once: true when the key was taken.
    bool handleKey(const EditorKeyPress &press);

    // The layout's rules, in device-independent pixels of the editing area.
    static double inspectorWidth(double areaWidth);
    static double timelineHeight(double areaHeight);

Q_SIGNALS:
    void timelineFocusedChanged();
    void inspectorVisibleChanged();
    void scopeChanged();
    void targetZoomIDChanged();

protected:
    void changeEvent(QEvent *event) override;

private:
    class EditingArea;
    enum class KeyCommand;

    std::optional<KeyCommand> keyCommand(const EditorKeyPress &press) const;
    void selectionWasAssigned();
    void setTargetZoomID(std::optional<Uuid> zoom);
    void setTimelineFocused(bool focused);
    void focusMoved(QWidget *now);
    void exportMovie();
    void refresh();
    void retranslate();
    void applyAreaSize(QSize size);
    void fillSlot(QWidget *slot, QWidget *content);

    QWidget *makeToolbar();
    QWidget *makeTargetingBar();

    StudioModel &m_model;
    EditorShortcuts &m_shortcuts;
    RevealFile m_reveal;
    ChooseExport m_choose;

    bool m_timelineFocused = false;
    bool m_inspectorVisible = true;
    InspectorScope m_scope = InspectorScope::Global;
    std::optional<Uuid> m_targetZoomID;

    QMetaObject::Connection m_focusConnection;
    WindowKeyCommands *m_keys = nullptr;
    QAbstractButton *m_back = nullptr;
    StudioWorkspaceTitle *m_title = nullptr;
    QPushButton *m_newRecording = nullptr;
    QWidget *m_activity = nullptr;
    QLabel *m_activityLabel = nullptr;
    QPushButton *m_revealButton = nullptr;
    QPushButton *m_inspectorToggle = nullptr;
    QPushButton *m_export = nullptr;
    QPushButton *m_cancelExport = nullptr;
    QWidget *m_targetingBar = nullptr;
    QLabel *m_targetingText = nullptr;
    QWidget *m_targetingSpinner = nullptr;
    QPushButton *m_cancelTargeting = nullptr;
    EditingArea *m_area = nullptr;
    QWidget *m_previewSlot = nullptr;
    QWidget *m_transportSlot = nullptr;
    QWidget *m_timelineSlot = nullptr;
    QWidget *m_inspectorDivider = nullptr;
    QWidget *m_inspectorSlot = nullptr;
};

} // namespace kestio
