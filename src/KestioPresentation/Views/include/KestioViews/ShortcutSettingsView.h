#pragma once

#include <KestioViews/EditorShortcuts.h>
#include <KestioViews/WindowKeyCommands.h>

#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class QLabel;
class QPushButton;

namespace kestio {

// The settings window's page of the seven editor shortcuts: one row each, whose button
// records a new combination, and a footer with the refusal or hint and the restore button.
// While a row records, every key press of the window is taken by the capture. The window
// losing activation, or the page being hidden, ends the recording. Main thread.
class ShortcutSettingsView final : public QWidget
{
    Q_OBJECT
public:
    explicit ShortcutSettingsView(EditorShortcuts &shortcuts, QWidget *parent = nullptr);

    std::optional<EditorAction> recording() const { return m_recording; }
    // The text key of the refusal shown, if any.
    const char *message() const { return m_message; }
    void setKeyboardLayout(KeyboardLayout layout) { m_layout = std::move(layout); }

    // Answers true (the key is taken) in every case.
    bool capture(const EditorKeyPress &press, EditorAction action);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void toggle(EditorAction action);
    void setRecording(std::optional<EditorAction> action, const char *message = nullptr);
    void refresh();

    EditorShortcuts &m_shortcuts;
    KeyboardLayout m_layout;
    std::optional<EditorAction> m_recording;
    const char *m_message = nullptr;
    QPointer<WindowKeyCommands> m_monitor;
    QObject *m_watchedWindow = nullptr;
    std::array<QLabel *, kAllEditorActions.size()> m_titles{};
    std::array<QPushButton *, kAllEditorActions.size()> m_buttons{};
    QLabel *m_footer = nullptr;
    QPushButton *m_restore = nullptr;
};

} // namespace kestio
