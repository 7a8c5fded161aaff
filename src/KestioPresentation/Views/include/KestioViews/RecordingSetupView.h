#pragma once

#include <KestioViews/SearchableSourcePicker.h>

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace kestio {

class SetupPreview;
class SetupSymbol;
class SourceControls;
class StudioModel;
class StudioPreviewWell;
struct StudioViewServices;

// "M:SS", then "H:MM:SS" from an hour on; negative spans count as zero.
QString elapsedTimeText(std::chrono::seconds elapsed);

// The running recording's time since its start, in digits of one width, counted up each
// second while a start date is set. Main thread.
class RecordingTimer final : public QWidget
{
    Q_OBJECT

public:
    explicit RecordingTimer(QWidget *parent = nullptr);

    void setStart(std::optional<std::chrono::system_clock::time_point> start);
    QString text() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<std::chrono::system_clock::time_point> m_start;
    QTimer *m_tick;
};

// What the preview well shows: while a recording starts, runs or stops its placeholder,
// else the still of the latest preview request scaled to fit, else the choose-a-source
// placeholder. Main thread.
class SetupWellContent final : public QWidget
{
    Q_OBJECT

public:
    explicit SetupWellContent(QWidget *parent = nullptr);

    // A placeholder (symbol name, text key, accented symbol), or the image.
    void showPlaceholder(const QString &symbol, const char *textKey, bool accent);
    void showImage(const QImage &image);

    bool showsImage() const { return !m_image.isNull(); }
    const char *placeholderKey() const { return m_key; }
    QLabel *placeholderText() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QImage m_image;
    const char *m_key = nullptr;
    QString m_symbol;
    bool m_accent = false;
    SetupSymbol *m_icon;
    QLabel *m_text;
};

// The recording setup screen of the four recording stages: the header (back to the library
// in setup, the title, the music library, the timer while recording), the preview column
// with its well and preview request, and the source panel at the right, 250 pixels wide
// below a width of 940, else 280. Each time it is shown in setup it re-reads the
// permissions and, when the screen can be captured, loads the sources.
//
// Main thread. Observes the controller and the window's preview state, both of which
// outlive it.
class RecordingSetupView final : public QWidget
{
    Q_OBJECT

public:
    RecordingSetupView(StudioModel &model,
                       const StudioViewServices &services,
                       SetupPreview &preview,
                       std::function<void()> showMusicLibrary,
                       QWidget *parent = nullptr);

    QPushButton *backButton() const { return m_back; }
    QPushButton *musicLibraryButton() const { return m_music; }
    RecordingTimer *timer() const { return m_timer; }
    QWidget *timerDot() const { return m_dot; }
    QPushButton *previewButton() const { return m_previewButton; }
    SetupWellContent *well() const { return m_well; }
    SourceControls *sourceControls() const { return m_controls; }

    // The preview request: the still of the current choice, used only while no newer
    // request, source change or stage change has happened since.
    void requestPreview();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showState();
    void retranslate();

    StudioModel &m_model;
    const StudioViewServices &m_services;
    SetupPreview &m_preview;
    QPushButton *m_back;
    QLabel *m_sectionTitle;
    QPushButton *m_music;
    QWidget *m_dot;
    RecordingTimer *m_timer;
    QPushButton *m_previewButton;
    StudioPreviewWell *m_wellFrame;
    SetupWellContent *m_well;
    SourceControls *m_controls;
};

// The bar under the recording stages: the chosen source's name, and the button that starts
// the recording (enabled when ready, not waiting for a stop and not loading) or, while
// recording, stops it (always enabled). Main thread.
class RecordingActionBar final : public QWidget
{
    Q_OBJECT

public:
    explicit RecordingActionBar(StudioModel &model, QWidget *parent = nullptr);

    QLabel *sourceName() const { return m_name; }
    QPushButton *actionButton() const { return m_action; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showState();

    StudioModel &m_model;
    QLabel *m_name;
    QPushButton *m_action;
};

} // namespace kestio
