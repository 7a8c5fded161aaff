#pragma once

#include <KestioApplication/RecordingCatalog.h>
#include <KestioPresentation/StudioValues.h>
#include <KestioViews/SearchableSourcePicker.h>

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace kestio {

class StudioModel;
class StudioScrollView;

// A titled group that opens and closes its content; closed when first shown. Main thread.
class DisclosureGroup final : public QWidget
{
    Q_OBJECT

public:
    DisclosureGroup(const char *titleKey, QWidget *content, QWidget *parent = nullptr);

    bool isExpanded() const;
    void setExpanded(bool expanded);
    QToolButton *header() const { return m_header; }
    QWidget *content() const { return m_content; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    const char *m_titleKey;
    bool m_expanded = false;
    QToolButton *m_header;
    QWidget *m_content;
};

// The source panel of the recording setup: the capture mode, the display, the window or
// application and an additional application, the key-caption toggle and, while a permission
// is missing, the rows that ask for it. It holds no state of its own: every control shows
// and writes the controller's values, and while it is on screen it keeps three of them
// consistent when one changes (a mode change drops the additional application; a display
// change drops a window not on it; a change of the offered additional applications drops
// one no longer offered). Disabled unless the stage is setup and no catalog load runs.
// Main thread.
class SourceControls final : public QWidget
{
    Q_OBJECT

public:
    SourceControls(StudioModel *model, ApplicationIconProvider icons, QWidget *parent = nullptr);

    // The option titles: the window's title alone when it equals its application's name,
    // else "application · title".
    static std::vector<SourceOption> windowOptions(const std::vector<CaptureWindow> &windows);
    static std::vector<SourceOption>
    applicationOptions(const std::vector<CaptureApplication> &applications);

    QComboBox *modePicker() const { return m_mode; }
    QComboBox *displayPicker() const { return m_display; }
    SearchableSourcePicker *windowPicker() const { return m_window; }
    SearchableSourcePicker *applicationPicker() const { return m_application; }
    SearchableSourcePicker *targetPicker() const { return m_target; }
    QPushButton *refreshButton() const { return m_refresh; }
    QCheckBox *keyCaptionToggle() const { return m_showKeys; }
    DisclosureGroup *permissionGroup() const { return m_permissions; }
    QPushButton *inputGrantButton() const { return m_grantInput; }
    QPushButton *accessibilityGrantButton() const { return m_grantAccessibility; }
    QLabel *displayModeText() const { return m_displayText; }
    QLabel *permissionHint() const { return m_hint; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showState();
    void retranslate();
    // The change rules, each on a change of the value it watches.
    void rememberWatched();
    void modeMayHaveChanged();
    void displayMayHaveChanged();
    void targetsMayHaveChanged();

    QPointer<StudioModel> m_model;
    StudioSourceMode m_lastMode = StudioSourceMode::Window;
    std::optional<std::uint32_t> m_lastDisplay;
    std::vector<CaptureApplication> m_lastTargets;

    QLabel *m_heading;
    QLabel *m_modeLabel;
    QComboBox *m_mode;
    StudioScrollView *m_scroll;
    QWidget *m_sources;
    QLabel *m_displayLabel;
    QComboBox *m_display;
    QLabel *m_displayText;
    SearchableSourcePicker *m_window;
    SearchableSourcePicker *m_application;
    SearchableSourcePicker *m_target;
    QPushButton *m_refresh;
    QLabel *m_tipsTitle;
    QCheckBox *m_showKeys;
    QLabel *m_showKeysText;
    DisclosureGroup *m_permissions;
    QWidget *m_inputRow;
    QLabel *m_inputText;
    QPushButton *m_grantInput;
    QWidget *m_accessibilityRow;
    QLabel *m_accessibilityText;
    QPushButton *m_grantAccessibility;
    QLabel *m_hint;
};

} // namespace kestio
