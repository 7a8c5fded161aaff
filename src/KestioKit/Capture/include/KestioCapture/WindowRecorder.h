#pragma once

#include <KestioCapture/CaptureSink.h>
#include <KestioCapture/CaptureStream.h>
#include <KestioCapture/ScreenCaptureSources.h>

#include <QImage>

#include <memory>
#include <optional>
#include <vector>

namespace kestio {

// Drives the screen capture of one recording: opens the selection's one or two streams
// into a capture sink, returns from start once the first frame is in the movie, stops and
// finishes the movie into a take, and turns uptimes into source time. Main thread; owns
// the streams and the sink while a capture runs.
class WindowRecorder : public CaptureRecorder
{
public:
    QCoro::Task<void> start(const CaptureSelection &selection,
                            std::filesystem::path url,
                            std::function<void()> onEnded) override;
    QCoro::Task<DemoTake> stop() override;
    std::optional<double> sourceSeconds(double uptime) const override;

    // A still of the selection laid as a recorded frame, at the primary stream's size.
    static QCoro::Task<QImage> preview(CaptureSelection selection);

private:
    QCoro::Task<void> cleanUp(std::shared_ptr<CaptureSink> sink,
                              std::vector<std::shared_ptr<CaptureStream>> streams);

    std::vector<std::shared_ptr<CaptureStream>> m_streams;
    std::shared_ptr<CaptureSink> m_sink;
    bool m_starting = false;
    bool m_stopping = false;
    std::optional<double> m_lastOrigin;
};

} // namespace kestio
