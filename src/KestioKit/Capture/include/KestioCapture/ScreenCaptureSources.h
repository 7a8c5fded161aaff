#pragma once

#include <KestioApplication/RecordingSources.h>
#include <KestioCapture/CaptureSelection.h>
#include <KestioCapture/SourceCatalog.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace kestio {

// The window recorder as a recording drives it: the capture streams and the movie.
// Main thread.
class CaptureRecorder
{
public:
    virtual ~CaptureRecorder() = default;
    // Returns once the first frame is in the movie; `onEnded` when capture ends by itself.
    virtual QCoro::Task<void> start(const CaptureSelection &selection,
                                    std::filesystem::path to,
                                    std::function<void()> onEnded) = 0;
    // The take with movie, duration, interruption and browser samples; no interactions.
    virtual QCoro::Task<DemoTake> stop() = 0;
    // Uptime minus the uptime of the first frame; none before it.
    virtual std::optional<double> sourceSeconds(double uptime) const = 0;
};

// The interaction recorder as a recording drives it. Main thread.
class InteractionCapture
{
public:
    virtual ~InteractionCapture() = default;
    virtual void start() = 0;
    // No sample is taken after this.
    virtual void removeListeners() = 0;
    // Resolves the unresolved carets of a copy of the evidence from the finished movie
    // (off the main thread) and writes it back.
    virtual QCoro::Task<void>
    resolveCarets(std::filesystem::path movie,
                  double duration,
                  std::function<std::optional<double>(double)> sourceSeconds) = 0;
    // Puts the samples and key cues into the take, in source time.
    virtual void append(DemoTake &take,
                        const std::function<std::optional<double>(double)> &sourceSeconds) = 0;
    virtual void clearEvidence() = 0;
};

// One recording: the interaction recorder and the screen capture started together, turned
// into one take at the stop. Main thread; owns its selection and both recorders.
class ScreenRecording : public SelectedRecording,
                        public std::enable_shared_from_this<ScreenRecording>
{
public:
    ScreenRecording(CaptureSelection selection,
                    std::unique_ptr<InteractionCapture> interaction,
                    std::unique_ptr<CaptureRecorder> recorder);

    std::optional<double> sourceSeconds() const override;
    QCoro::Task<void> start(std::filesystem::path to, std::function<void()> onEnded) override;
    QCoro::Task<DemoTake> stop() override;

private:
    CaptureSelection m_selection;
    std::unique_ptr<InteractionCapture> m_interaction;
    std::unique_ptr<CaptureRecorder> m_recorder;
};

// The capture side of the application: the recordable sources, and recorders for
// selections resolved against the screen now. Main thread; the catalog is read off it.
class ScreenCaptureSources : public RecordingSources
{
public:
    // Makes the two recorders of one recording; the capture engine supplies it.
    using RecorderParts =
        std::function<std::pair<std::unique_ptr<InteractionCapture>,
                                std::unique_ptr<CaptureRecorder>>(const CaptureSelection &selection,
                                                                  bool showKeys)>;

    // Without parts: the X11 interaction recorder and the window recorder.
    explicit ScreenCaptureSources(RecorderParts parts = {});
    static RecorderParts engineParts();

    QCoro::Task<RecordingCatalog> catalog() override;
    QCoro::Task<std::shared_ptr<SelectedRecording>> recorder(RecordingSelection selection,
                                                             bool showKeys) override;
    // A fresh catalog and the selection resolved against it.
    QCoro::Task<CaptureSelection> resolve(RecordingSelection selection);

    // The primary RandR monitor, else the first; 0 without a server.
    static std::uint32_t mainDisplayID();
    // Whether the screen can be captured now, asking nothing: on X11 the server answers
    // and offers the SHM and Composite extensions. There is no permission to ask for.
    static bool canCaptureScreen();

    // The steps on the main thread, from a loaded catalog.
    static RecordingCatalog recordingCatalog(const SourceCatalog &catalog);
    static CaptureSelection resolve(const SourceCatalog &catalog,
                                    const RecordingSelection &selection);
    // The display showing most of the frame, the first on equal parts; none when it meets none.
    static const x11::MonitorInfo *display(const Rect &frame,
                                           const std::vector<x11::MonitorInfo> &displays);

private:
    RecorderParts m_parts;
};

} // namespace kestio
