#pragma once

#include <KestioDomain/ExportOptions.h>
#include <KestioDomain/Geometry.h>
#include <KestioPresentation/StudioValues.h>

#include <QDialog>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;

namespace kestio {

// The export panel: Qt's own save dialog (never the desktop's, so it behaves the same
// everywhere) above a grid of the format, the clarity and, for a GIF, its length. The
// format pop-up alone decides the extension; the file name follows it. Building and
// updating are separate from running, so the panel can be driven without a modal loop.
// One panel serves one export request. Main thread.
class MovieExportPanel final : public QDialog
{
    Q_OBJECT

public:
    // Whether to replace an existing file the user did not confirm in the save dialog.
    using ReplaceQuestion = std::function<bool(const QString &path)>;

    explicit MovieExportPanel(Size videoSize, QWidget *parent = nullptr);

    // Runs the panel; none when the user cancels.
    std::optional<MovieExportDestination> chooseDestination();

    // Applies the format pop-up's choice: its clarities, the length row and the name.
    void changeFormat();
    // Remembers the clarity picked for the current format while the panel lives.
    void changeQuality();
    // Takes `path` as the file the user confirmed in the save dialog: gives it the
    // format's extension and, when that names another existing file, asks again.
    void confirm(const QString &path);
    void setReplaceQuestion(ReplaceQuestion question) { m_replace = std::move(question); }

    const std::optional<MovieExportDestination> &destination() const { return m_destination; }
    ExportFormat format() const;
    QFileDialog *fileDialog() const { return m_files; }
    QLineEdit *nameEdit() const { return m_name; }
    QComboBox *formats() const { return m_formats; }
    QComboBox *qualities() const { return m_qualities; }
    QComboBox *durations() const { return m_durations; }
    bool showsDuration() const;

    // The name with a ".mp4" or ".gif" of any case dropped, then the format's extension.
    static QString nameFor(const QString &name, ExportFormat format);
    // The folder a new panel starts in: the last export's, else the user's videos.
    static QString startFolder();

private:
    Size m_videoSize;
    QFileDialog *m_files = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_formats = nullptr;
    QComboBox *m_qualities = nullptr;
    QComboBox *m_durations = nullptr;
    QLabel *m_durationLabel = nullptr;
    QWidget *m_options = nullptr;
    std::vector<ExportClarity> m_choices;
    std::map<ExportFormat, ExportClarity> m_selections;
    ReplaceQuestion m_replace;
    std::optional<MovieExportDestination> m_destination;
};

} // namespace kestio
