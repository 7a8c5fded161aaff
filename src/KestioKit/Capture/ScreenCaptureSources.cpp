#include "KestioCapture/ScreenCaptureSources.h"

#include <KestioApplication/CaptureFailure.h>
#include <KestioApplication/OffMainThread.h>
#include <KestioCapture/NativeInteractionCapture.h>
#include <KestioCapture/WindowRecorder.h>

#include <QGuiApplication>
#include <QScreen>

#include <stdexcept>

namespace kestio {

namespace {

[[noreturn]] void unavailable()
{
    throw CaptureFailure(CaptureFailureCase::SourceUnavailable);
}

std::optional<std::string> screenName(const x11::MonitorInfo &monitor)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        return std::nullopt;
    }
    for (const QScreen *screen : QGuiApplication::screens()) {
        if (screen->name().toStdString() == monitor.name) {
            return monitor.name;
        }
    }
    return std::nullopt;
}

} // namespace

ScreenCaptureSources::ScreenCaptureSources(RecorderParts parts)
    : m_parts(parts ? std::move(parts) : engineParts())
{}

ScreenCaptureSources::RecorderParts ScreenCaptureSources::engineParts()
{
    return [](const CaptureSelection &selection, bool showKeys) {
        return std::pair<std::unique_ptr<InteractionCapture>, std::unique_ptr<CaptureRecorder>>(
            NativeInteractionCapture::make(selection, showKeys),
            std::make_unique<WindowRecorder>());
    };
}

const x11::MonitorInfo *ScreenCaptureSources::display(const Rect &frame,
                                                      const std::vector<x11::MonitorInfo> &displays)
{
    const x11::MonitorInfo *best = nullptr;
    double bestArea = -1;
    for (const x11::MonitorInfo &d : displays) {
        const Rect i = frame.intersected(d.frame);
        if (i.isEmpty()) {
            continue;
        }
        const double area = i.width() * i.height();
        if (area > bestArea) {
            best = &d;
            bestArea = area;
        }
    }
    return best;
}

RecordingCatalog ScreenCaptureSources::recordingCatalog(const SourceCatalog &catalog)
{
    RecordingCatalog result;
    for (const x11::MonitorInfo &d : catalog.displays) {
        result.displays.push_back({d.id, screenName(d)});
    }
    for (const x11::WindowInfo &w : catalog.windows) {
        const CatalogApplication *app = catalog.application(w.pid);
        if (!app || app->name.empty() || isNotificationCenter(app->bundleIdentifier)) {
            continue;
        }
        const x11::MonitorInfo *d = display(w.frame, catalog.displays);
        if (!d) {
            continue;
        }
        const std::string title = w.title && !w.title->empty() ? *w.title : app->name;
        result.windows.push_back({w.id, w.pid, title, app->name, d->id});
    }
    for (const CatalogApplication &app : catalog.applications) {
        result.applications.push_back({app.processID, app.name, app.bundleIdentifier});
    }
    return result;
}

QCoro::Task<RecordingCatalog> ScreenCaptureSources::catalog()
{
    const SourceCatalog loaded = co_await SourceCatalog::load();
    co_return recordingCatalog(loaded);
}

CaptureSelection ScreenCaptureSources::resolve(const SourceCatalog &catalog,
                                               const RecordingSelection &s)
{
    const x11::MonitorInfo *d = nullptr;
    for (const x11::MonitorInfo &m : catalog.displays) {
        if (m.id == s.displayID) {
            d = &m;
            break;
        }
    }
    if (!d) {
        unavailable();
    }
    const CatalogApplication *additional = nullptr;
    if (s.additionalAppPID) {
        additional = catalog.application(*s.additionalAppPID);
        if (!additional) {
            unavailable();
        }
    }
    if (const auto *w = std::get_if<RecordingPrimary::Window>(&s.primary.value)) {
        const x11::WindowInfo *window = nullptr;
        for (const x11::WindowInfo &candidate : catalog.windows) {
            if (candidate.id == w->windowID) {
                window = &candidate;
                break;
            }
        }
        if (!window) {
            unavailable();
        }
        const CatalogApplication *owner = catalog.application(window->pid);
        if (!owner) {
            unavailable();
        }
        const x11::MonitorInfo *shown = display(window->frame, catalog.displays);
        if (!shown || shown->id != s.displayID) {
            unavailable();
        }
        if (s.expectedOwnerPID && *s.expectedOwnerPID != owner->processID) {
            unavailable();
        }
        if (s.expectedBundleIdentifier && *s.expectedBundleIdentifier != owner->bundleIdentifier) {
            unavailable();
        }
        if (isNotificationCenter(owner->bundleIdentifier)) {
            unavailable();
        }
        return CaptureSelection::window(*window, owner, additional, *d, catalog.windows);
    }
    if (const auto *a = std::get_if<RecordingPrimary::Application>(&s.primary.value)) {
        const CatalogApplication *app = catalog.application(a->processID);
        if (!app) {
            unavailable();
        }
        if (s.expectedBundleIdentifier && *s.expectedBundleIdentifier != app->bundleIdentifier) {
            unavailable();
        }
        return CaptureSelection::application(*app, additional, *d);
    }
    const auto &display = std::get<RecordingPrimary::Display>(s.primary.value);
    if (display.displayID != s.displayID || s.additionalAppPID) {
        unavailable();
    }
    return CaptureSelection::display(*d,
                                     catalog.recorderApplication ? &*catalog.recorderApplication
                                                                 : nullptr);
}

QCoro::Task<CaptureSelection> ScreenCaptureSources::resolve(RecordingSelection selection)
{
    const SourceCatalog loaded = co_await SourceCatalog::load();
    co_return resolve(loaded, selection);
}

QCoro::Task<std::shared_ptr<SelectedRecording>>
ScreenCaptureSources::recorder(RecordingSelection selection, bool showKeys)
{
    CaptureSelection resolved = co_await resolve(std::move(selection));
    if (!m_parts) {
        throw std::logic_error("no capture engine to record with");
    }
    auto [interaction, capture] = m_parts(resolved, showKeys);
    co_return std::make_shared<ScreenRecording>(std::move(resolved),
                                                std::move(interaction),
                                                std::move(capture));
}

std::uint32_t ScreenCaptureSources::mainDisplayID()
{
    return x11::mainDisplayID();
}

ScreenRecording::ScreenRecording(CaptureSelection selection,
                                 std::unique_ptr<InteractionCapture> interaction,
                                 std::unique_ptr<CaptureRecorder> recorder)
    : m_selection(std::move(selection))
    , m_interaction(std::move(interaction))
    , m_recorder(std::move(recorder))
{}

std::optional<double> ScreenRecording::sourceSeconds() const
{
    return m_recorder->sourceSeconds(x11::uptimeSeconds());
}

QCoro::Task<void> ScreenRecording::start(std::filesystem::path to, std::function<void()> onEnded)
{
    m_interaction->start();
    std::weak_ptr<ScreenRecording> weak = weak_from_this();
    auto ended = [weak, onEnded = std::move(onEnded)] {
        if (const auto self = weak.lock()) {
            self->m_interaction->removeListeners();
        }
        if (onEnded) {
            onEnded();
        }
    };
    try {
        co_await m_recorder->start(m_selection, std::move(to), std::move(ended));
    } catch (...) {
        m_interaction->removeListeners();
        throw;
    }
}

QCoro::Task<DemoTake> ScreenRecording::stop()
{
    m_interaction->removeListeners();
    DemoTake take = co_await m_recorder->stop();
    // The conversion keeps this recording, and so its recorder, alive while carets resolve.
    auto sourceSeconds = [self = shared_from_this()](double uptime) {
        return self->m_recorder->sourceSeconds(uptime);
    };
    co_await m_interaction->resolveCarets(take.url, take.duration, sourceSeconds);
    m_interaction->append(take, sourceSeconds);
    m_interaction->clearEvidence();
    co_return take;
}

} // namespace kestio
