#pragma once

#include <KestioApplication/RecordingDraft.h>

#include <QWidget>

#include <functional>
#include <optional>

class QDialog;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;

namespace kestio {

class LibraryBusyIndicator;
class RecordingGrid;
class StudioModel;
class StudioScrollView;
class StudioWorkspaceTitle;

// The studio's home screen: a header bar (application icon, "项目墙", the import indicator,
// settings, import and music-library buttons), a divider, the heading "我的录屏" and, in a
// vertical StudioScrollView, the grid of the new-recording tile and the recording cards
// with the list state under it. The screen keeps only the state of its rename and delete
// dialogs, which are window-modal, opened without a nested event loop and closed when the
// screen goes away; the list, the indicators and every operation are the controller's.
// Each action starts one controller operation and returns at once. Main thread.
class RecordingLibraryView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kHeaderHeight = 54;

    RecordingLibraryView(StudioModel &model,
                         std::function<void()> showMusicLibrary,
                         std::function<void()> openSettings,
                         QWidget *parent = nullptr);
    ~RecordingLibraryView() override;

    RecordingGrid *grid() const { return m_grid; }
    StudioScrollView *scrollView() const { return m_scroll; }

    // The dialogs' state: the recording being renamed or confirmed for deletion.
    const std::optional<RecordingSummary> &renaming() const { return m_renaming; }
    const std::optional<RecordingSummary> &deleteCandidate() const { return m_deleteCandidate; }
    // The dialogs once made; shown exactly while their state is set.
    QDialog *renameDialog() const { return m_renameDialog; }
    QLineEdit *nameField() const { return m_nameField; }
    QPushButton *saveButton() const { return m_saveButton; }
    QMessageBox *deleteDialog() const { return m_deleteDialog; }
    QPushButton *confirmDeleteButton() const { return m_confirmDelete; }

    // The two recording actions of the menus.
    void beginRename(const RecordingSummary &summary);
    void beginDelete(const RecordingSummary &summary);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildHeader();
    void refreshHeader();
    void retranslate();
    void restyle();
    void saveRename();
    void confirmDelete();
    void closeDialogs();
    void makeRenameDialog();
    void makeDeleteDialog();

    StudioModel &m_model;
    std::function<void()> m_showMusicLibrary;
    std::function<void()> m_openSettings;

    QWidget *m_header = nullptr;
    QLabel *m_icon = nullptr;
    StudioWorkspaceTitle *m_title = nullptr;
    LibraryBusyIndicator *m_importing = nullptr;
    QPushButton *m_settings = nullptr;
    QPushButton *m_import = nullptr;
    QPushButton *m_music = nullptr;
    QLabel *m_heading = nullptr;
    StudioScrollView *m_scroll = nullptr;
    RecordingGrid *m_grid = nullptr;

    std::optional<RecordingSummary> m_renaming;
    std::optional<RecordingSummary> m_deleteCandidate;
    QDialog *m_renameDialog = nullptr;
    QLineEdit *m_nameField = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_cancelRename = nullptr;
    QMessageBox *m_deleteDialog = nullptr;
    QPushButton *m_confirmDelete = nullptr;
    QPushButton *m_cancelDelete = nullptr;
};

} // namespace kestio
