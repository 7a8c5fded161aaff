#pragma once

// moc cannot parse <compare>, which the track's identifier brings in.
#ifndef Q_MOC_RUN
#include <KestioApplication/MusicLibraryTrack.h>
#include <KestioDomain/Uuid.h>
#endif
#include <KestioViews/StudioViewServices.h>

#include <QDialog>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace kestio {

class MusicLibrary;
class MusicTrackList;
class StudioListEmptyState;
class StudioModel;
class StudioScrollView;
class TrackPreview;

enum class MusicLibraryMode {
    Manage,
    ApplyToRecording
};

// The background-music sheet: lists, searches and plays the library's tracks, imports,
// renames and removes them, and in apply mode makes one the open recording's music. A
// window-modal dialog of 460 × 420 over its parent; one load or write at a time (`phase`),
// and while a write runs it cannot be closed. An apply-mode sheet closes itself when another
// take (or none) is opened behind it. Main thread; holds the controller only while shown.
class MusicLibraryView final : public QDialog
{
    Q_OBJECT

public:
    enum class Phase {
        Idle,
        Loading,
        Writing
    };

    MusicLibraryView(StudioModel &model,
                     MusicLibraryMode mode,
                     StudioViewServices services,
                     QWidget *parent = nullptr);
    ~MusicLibraryView() override;

    // A sheet ("musicLibrary.sheet") opened window-modal over `parent`'s window, which
    // deletes itself once closed.
    static MusicLibraryView *present(StudioModel &model,
                                     MusicLibraryMode mode,
                                     StudioViewServices services,
                                     QWidget *parent);

    MusicLibraryMode mode() const { return m_mode; }
    Phase phase() const { return m_phase; }
    const std::vector<MusicLibraryTrack> &tracks() const { return m_tracks; }
    const QString &query() const { return m_query; }
    const std::optional<QString> &failure() const { return m_failure; }
    const std::optional<Uuid> &playingID() const { return m_playingID; }
    const std::optional<MusicLibraryTrack> &renaming() const { return m_renaming; }
    const std::optional<MusicLibraryTrack> &removing() const { return m_removing; }

    // The tracks whose name holds the trimmed query; all of them for an empty one.
    std::vector<MusicLibraryTrack> visibleTracks() const;

    QCoro::Task<void> replaceTracks(bool clearFailure);
    QCoro::Task<void> reload();
    void togglePreview(const MusicLibraryTrack &track);
    void stopPreview();
    bool isCurrentPreview(const QObject *sender) const;

    void chooseImports();
    QCoro::Task<void> importTracks(std::vector<std::filesystem::path> files);
    QCoro::Task<void> commitRename(MusicLibraryTrack track, QString text);
    QCoro::Task<void> commitRemove(MusicLibraryTrack track);
    QCoro::Task<void> apply(MusicLibraryTrack track);

    // The dialogs' open state; closing either by any means clears its track.
    bool renamingPresented() const { return m_renaming.has_value(); }
    bool removingPresented() const { return m_removing.has_value(); }
    void beginRename(const MusicLibraryTrack &track);
    void beginRemove(const MusicLibraryTrack &track);

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    void retranslate();
    void setPhase(Phase phase);
    void setFailure(std::optional<QString> failure);
    void refresh();
    void watchPreviewStatus();
    void previewFailed(const std::optional<QString> &text);
    void takeChanged();
    QCoro::Task<void> writeTrack(MusicLibraryTrack track,
                                 std::function<QCoro::Task<void>(MusicLibrary &)> call);

    StudioModel &m_model;
    MusicLibraryMode m_mode;
    StudioViewServices m_services;
    std::optional<std::filesystem::path> m_openedFor;
    bool m_closeWhenIdle = false;
    bool m_loadedOnce = false;

    std::vector<MusicLibraryTrack> m_tracks;
    std::vector<QString> m_foldedNames; // beside m_tracks
    QString m_query;
    std::optional<QString> m_failure;
    Phase m_phase = Phase::Loading;
    std::optional<MusicLibraryTrack> m_renaming;
    std::optional<MusicLibraryTrack> m_removing;
    std::optional<Uuid> m_playingID;
    std::unique_ptr<TrackPreview> m_player;

    QLabel *m_title = nullptr;
    QProgressBar *m_busy = nullptr;
    QPushButton *m_import = nullptr;
    QToolButton *m_close = nullptr;
    QWidget *m_searchIcon = nullptr;
    QLineEdit *m_search = nullptr;
    QStackedWidget *m_listing = nullptr;
    QWidget *m_loading = nullptr;
    QLabel *m_loadingLabel = nullptr;
    QWidget *m_errorView = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_retry = nullptr;
    StudioScrollView *m_scroll = nullptr;
    MusicTrackList *m_rows = nullptr;
    StudioListEmptyState *m_noResults = nullptr;
    StudioListEmptyState *m_empty = nullptr;
    QWidget *m_banner = nullptr;
    QWidget *m_bannerIcon = nullptr;
    QLabel *m_bannerText = nullptr;
    QPointer<QDialog> m_renameDialog;
    QPointer<QDialog> m_removeDialog;
};

} // namespace kestio
