#include "FailureText.h"
#include "QtText.h"

#include <KestioApplication/RecordingWorkflowError.h>
#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>

#include <QPointer>

#include <algorithm>

namespace kestio {

// Derived values.

std::vector<CaptureWindow> StudioModel::windows() const
{
    std::vector<CaptureWindow> onDisplay;
    if (!m_catalog || !m_displayID) {
        return onDisplay;
    }
    for (const CaptureWindow &window : m_catalog->windows) {
        if (window.displayID == *m_displayID) {
            onDisplay.push_back(window);
        }
    }
    return onDisplay;
}

std::optional<std::int32_t> StudioModel::primaryApplication() const
{
    switch (m_sourceMode) {
    case StudioSourceMode::Window: {
        if (!m_windowID) {
            return std::nullopt;
        }
        for (const CaptureWindow &window : windows()) {
            if (window.windowID == *m_windowID) {
                return window.ownerPID;
            }
        }
        return std::nullopt;
    }
    case StudioSourceMode::Application:
        return m_applicationPID;
    case StudioSourceMode::Display:
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<CaptureApplication> StudioModel::targets() const
{
    std::vector<CaptureApplication> offered;
    if (!m_catalog || m_sourceMode == StudioSourceMode::Display) {
        return offered;
    }
    const std::optional<std::int32_t> primary = primaryApplication();
    for (const CaptureApplication &application : m_catalog->applications) {
        if (application.processID != primary) {
            offered.push_back(application);
        }
    }
    return offered;
}

std::optional<RecordingSelection> StudioModel::selection() const
{
    if (!m_catalog || !m_displayID) {
        return std::nullopt;
    }
    const std::uint32_t display = *m_displayID;
    const auto &displays = m_catalog->displays;
    if (std::none_of(displays.begin(), displays.end(), [display](const CaptureDisplay &listed) {
            return listed.displayID == display;
        })) {
        return std::nullopt;
    }

    RecordingSelection chosen;
    chosen.displayID = display;
    switch (m_sourceMode) {
    case StudioSourceMode::Window: {
        const std::vector<CaptureWindow> shown = windows();
        if (!m_windowID
            || std::none_of(shown.begin(), shown.end(), [this](const CaptureWindow &window) {
                   return window.windowID == *m_windowID;
               })) {
            return std::nullopt;
        }
        chosen.primary = RecordingPrimary::window(*m_windowID);
        break;
    }
    case StudioSourceMode::Application: {
        const auto &applications = m_catalog->applications;
        if (!m_applicationPID
            || std::none_of(applications.begin(),
                            applications.end(),
                            [this](const CaptureApplication &application) {
                                return application.processID == *m_applicationPID;
                            })) {
            return std::nullopt;
        }
        chosen.primary = RecordingPrimary::application(*m_applicationPID);
        break;
    }
    case StudioSourceMode::Display:
        chosen.primary = RecordingPrimary::display(display);
        break;
    }

    if (m_targetPID) {
        const std::vector<CaptureApplication> offered = targets();
        if (std::any_of(offered.begin(), offered.end(), [this](const CaptureApplication &app) {
                return app.processID == *m_targetPID;
            })) {
            chosen.additionalAppPID = m_targetPID;
        }
    }
    return chosen;
}

bool StudioModel::ready() const
{
    return selection().has_value() && !m_externalSession;
}

QString StudioModel::sourceName() const
{
    switch (m_sourceMode) {
    case StudioSourceMode::Window:
        if (m_windowID) {
            for (const CaptureWindow &window : windows()) {
                if (window.windowID == *m_windowID) {
                    return toQString(window.title);
                }
            }
        }
        return lookUp(QT_TRANSLATE_NOOP("Kestio", "选择录制窗口"));
    case StudioSourceMode::Application:
        if (m_catalog && m_applicationPID) {
            for (const CaptureApplication &application : m_catalog->applications) {
                if (application.processID == *m_applicationPID) {
                    return toQString(application.applicationName);
                }
            }
        }
        return lookUp(QT_TRANSLATE_NOOP("Kestio", "选择录制应用"));
    case StudioSourceMode::Display:
        if (m_catalog && m_displayID) {
            for (const CaptureDisplay &display : m_catalog->displays) {
                if (display.displayID == *m_displayID) {
                    return displayTitle(display);
                }
            }
        }
        return lookUp(QT_TRANSLATE_NOOP("Kestio", "选择显示器"));
    }
    return {};
}

// The setup stage.

QCoro::Task<void> StudioModel::refreshSources()
{
    if (m_stage != Stage::Setup || m_loading) {
        co_return;
    }
    const QPointer<StudioModel> self(this);
    const std::shared_ptr<RecordingWorkflow> recording = m_recording;
    setNotice(std::nullopt);
    publish(m_loading, true, &StudioModel::loadingChanged);
    // Not renewed: leaving setup or any other navigation renews it and so drops this load.
    const Uuid token = m_navigation;

    std::optional<RecordingCatalog> loaded;
    std::exception_ptr failure;
    try {
        loaded.emplace(co_await recording->catalog());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (m_stage == Stage::Setup && m_navigation == token) {
        if (loaded) {
            publish(m_catalog, std::move(loaded), &StudioModel::catalogChanged);
            const auto &displays = m_catalog->displays;
            const auto listed = [&displays](std::uint32_t id) {
                return std::any_of(
                    displays.begin(),
                    displays.end(),
                    [id](const CaptureDisplay &display) { return display.displayID == id; });
            };
            if (!m_displayID || !listed(*m_displayID)) {
                std::optional<std::uint32_t> chosen;
                if (const std::uint32_t main = m_shell->mainDisplayID(); listed(main)) {
                    chosen = main;
                } else if (!displays.empty()) {
                    chosen = displays.front().displayID;
                }
                setDisplayID(chosen);
            }
            if (m_windowID) {
                const std::vector<CaptureWindow> shown = windows();
                if (std::none_of(shown.begin(), shown.end(), [this](const CaptureWindow &w) {
                        return w.windowID == *m_windowID;
                    })) {
                    setWindowID(std::nullopt);
                }
            }
            if (m_applicationPID) {
                const auto &applications = m_catalog->applications;
                if (std::none_of(applications.begin(),
                                 applications.end(),
                                 [this](const CaptureApplication &application) {
                                     return application.processID == *m_applicationPID;
                                 })) {
                    setApplicationPID(std::nullopt);
                }
            }
            if (m_targetPID) {
                const std::vector<CaptureApplication> offered = targets();
                if (std::none_of(offered.begin(),
                                 offered.end(),
                                 [this](const CaptureApplication &application) {
                                     return application.processID == *m_targetPID;
                                 })) {
                    setTargetPID(std::nullopt);
                }
            }
            setCanObserveInput(m_inputAccess && m_inputAccess(false));
            setCanReadControls(m_accessibilityAccess && m_accessibilityAccess(false));
        } else {
            setNotice(failureText(failure));
        }
    }
    // Otherwise the reset that renewed the token cleared it already.
    if (m_navigation == token) {
        publish(m_loading, false, &StudioModel::loadingChanged);
    }
}

void StudioModel::recheckPermissions()
{
    if (m_stage != Stage::Setup) {
        return;
    }
    setCanObserveInput(m_inputAccess && m_inputAccess(false));
    setCanReadControls(m_accessibilityAccess && m_accessibilityAccess(false));
}

QCoro::Task<QImage> StudioModel::previewScope()
{
    const std::optional<RecordingSelection> chosen = selection();
    if (!chosen) {
        throw RecordingWorkflowError(RecordingWorkflowErrorCase::Unavailable);
    }
    const PreviewSelection preview = m_previewSelection;
    co_return co_await preview(*chosen);
}

// The studio's own recording.

QCoro::Task<void> StudioModel::start()
{
    if (m_stage != Stage::Setup || m_externalSession) {
        co_return;
    }
    const std::optional<RecordingSelection> chosen = selection();
    if (!chosen) {
        co_return;
    }
    const QPointer<StudioModel> self(this);
    const std::shared_ptr<RecordingWorkflow> recording = m_recording;
    publish(m_stage, Stage::Starting, &StudioModel::stageChanged);
    setNotice(std::nullopt);

    std::exception_ptr failure;
    try {
        co_await recording->start(*chosen, m_showKeys);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_stage != Stage::Starting) {
        // Whatever moved the stage on also reset the workflow's session.
        co_return;
    }
    if (failure) {
        reset(Stage::Setup);
        setNotice(failureText(failure));
        finishQuitIfNeeded();
        co_return;
    }
    publish(m_stage, Stage::Recording, &StudioModel::stageChanged);
    publish(m_startDate, std::chrono::system_clock::now(), &StudioModel::startDateChanged);
    if (!recording->stopRequested() && !m_quitting) {
        m_shell->hideStudio();
        co_return;
    }
    co_await stop();
}

QCoro::Task<void> StudioModel::stop()
{
    if (m_stage != Stage::Recording) {
        co_return;
    }
    const QPointer<StudioModel> self(this);
    const std::shared_ptr<RecordingWorkflow> recording = m_recording;
    publish(m_stage, Stage::Stopping, &StudioModel::stageChanged);

    std::optional<EditProject> project;
    std::exception_ptr failure;
    try {
        project.emplace(co_await recording->stop());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (m_stage != Stage::Stopping) {
        finishQuitIfNeeded();
        co_return;
    }
    if (project && m_quitting) {
        // Saved in the library; nothing is opened on the way out.
        reset(Stage::Setup);
    } else if (project) {
        if (project->take().wasInterrupted) {
            // Stored as is: this notice is not looked up.
            setNotice(QStringLiteral("录制意外中断，已保留此前录到的画面。"));
        }
        openEditor(*project);
        showStudio();
    } else {
        reset(Stage::Setup);
        setNotice(failureText(failure));
        if (!m_quitting) {
            showStudio();
        }
    }
    finishQuitIfNeeded();
}

QCoro::Task<void> StudioModel::stopFromMenu()
{
    if (!m_externalSession) {
        co_await stop();
        co_return;
    }
    const QPointer<StudioModel> self(this);
    const std::shared_ptr<RecordingWorkflow> recording = m_recording;
    std::exception_ptr failure;
    try {
        // The session's end reaches the controller through the session-changed callback.
        co_await recording->stopSession(m_externalSession->id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure) {
        setNotice(failureText(failure));
    }
}

void StudioModel::showStudio()
{
    m_shell->unhideStudio();
    reopenStudio();
    m_shell->activateStudio();
}

} // namespace kestio
