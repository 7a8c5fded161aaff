#pragma once

// moc cannot parse <compare>, which the identifier and <array> bring in.
#ifndef Q_MOC_RUN
#include <KestioDomain/Uuid.h>

#include <array>
#endif
#include <KestioViews/InspectorScope.h>
#include <KestioViews/StudioViewServices.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace kestio {

class EditorSegmentInspector;
class EditorWorkbench;
class InspectorDisclosure;
class MusicLibraryView;
class StudioModel;
class StudioScrollView;
class StudioSegmentedControl;

namespace inspector {
class CameraControls;
class FootageInfo;
} // namespace inspector

// The editor's right-hand column: the header with the scope control, and below a divider a
// vertical scroll view with either the selected item's half or the whole recording's half,
// five collapsible sections (camera and playback, background, interaction cues, audio,
// footage information). Every widget is made once and updated in place from the
// controller's notifications, so typing, focus and the scroll position survive playback and
// commits; nothing here reacts to the playhead.
//
// The scope and the zoom being targeted belong to the workbench (bindTo()); the column keeps
// only which sections are open and whether the music sheet is up, neither of them stored.
//
// Main thread. Owns its widgets and the music sheet; the controller outlives it.
class EditorInspector final : public QWidget
{
    Q_OBJECT

public:
    // The sections, in their order; the raw values name their headers.
    enum class Section {
        Camera,
        Background,
        Cues,
        Audio,
        Info,
    };
    static constexpr std::array kSections = {Section::Camera,
                                             Section::Background,
                                             Section::Cues,
                                             Section::Audio,
                                             Section::Info};
    static const char *rawValue(Section section);
    // The section whose raw value is `raw`; none for any other text.
    static std::optional<Section> section(const QString &raw);

    EditorInspector(StudioModel &model, StudioViewServices services, QWidget *parent = nullptr);
    ~EditorInspector() override;

    // Follows the workbench's scope and targeted zoom, writes the scope control's choice
    // into it and starts targeting through it. The workbench outlives the column.
    void bindTo(EditorWorkbench &workbench);

    // The workbench's values as the column last heard them (unbound: its own).
    InspectorScope scope() const { return m_scope; }
    void setScope(InspectorScope scope);
    const std::optional<Uuid> &targetZoomID() const { return m_targetZoomID; }
    void setTargetZoomID(std::optional<Uuid> zoom);
    void setStartTargeting(std::function<void(const Uuid &)> start);

    // The scope control's write: the item's half only while the selection resolves to an
    // item; any other choice goes through.
    void chooseScope(InspectorScope scope);

    // Whether the item's half is the one shown (a stale item scope shows the global half).
    bool showsSegmentHalf() const;

    bool isExpanded(Section section) const;
    // As a press on the section's header.
    void toggleSection(Section section);

    // The music library sheet in its apply mode, window-modal over the studio window.
    bool showsMusicLibrary() const { return !m_sheet.isNull(); }
    void setShowMusicLibrary(bool show);
    MusicLibraryView *musicLibrary() const;

    StudioSegmentedControl *scopeControl() const { return m_scopeControl; }
    StudioScrollView *scrollView() const { return m_scroll; }
    EditorSegmentInspector *segmentHalf() const { return m_segmentHalf; }
    QWidget *globalHalf() const { return m_globalHalf; }
    // What a section shows while it is open.
    QWidget *sectionContent(Section section) const;

Q_SIGNALS:
    // The user chose a scope that may be written (see chooseScope()).
    void scopeChosen(InspectorScope scope);
    void showMusicLibraryChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    InspectorDisclosure *disclosure(Section section) const;
    QWidget *makeHeader();
    QWidget *globalControls();
    void refreshScope();
    void refreshAvailability();
    void refreshTake();
    void retranslate();

    StudioModel &m_model;
    StudioViewServices m_services;
    InspectorScope m_scope = InspectorScope::Global;
    std::optional<Uuid> m_targetZoomID;
    std::function<void(InspectorScope)> m_writeScope;

    QLabel *m_title = nullptr;
    StudioSegmentedControl *m_scopeControl = nullptr;
    StudioScrollView *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    EditorSegmentInspector *m_segmentHalf = nullptr;
    QWidget *m_globalHalf = nullptr;
    std::array<InspectorDisclosure *, kSections.size()> m_sections{};
    QWidget *m_infoRule = nullptr;
    inspector::CameraControls *m_camera = nullptr;
    inspector::FootageInfo *m_info = nullptr;
    QPointer<MusicLibraryView> m_sheet;
};

} // namespace kestio
