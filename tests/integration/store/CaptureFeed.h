#pragma once

#include <KestioApplication/SerialQueue.h>
#include <KestioCapture/CaptureSink.h>
#include <KestioCapture/x11/WindowModel.h>

#include <QImage>

#include <filesystem>
#include <functional>
#include <memory>

namespace kestio::test {

// A capture sink on a source that always exists, fed by the test as a display stream.
inline std::shared_ptr<CaptureSink>
startSink(const std::filesystem::path &movie, int width, int height, std::function<void()> ended)
{
    auto sink = CaptureSink::create(
        movie,
        width,
        height,
        nullptr,
        [] {
            CaptureWindowState state;
            state.sourceExists = true;
            return std::optional<CaptureWindowState>(state);
        },
        std::move(ended));
    sink->setPrimaryStream(nullptr);
    sink->beginChecking();
    return sink;
}

// One frame shown now, handed over on the sink's queue.
inline void feed(CaptureSink &sink, const QImage &image)
{
    const CapturedFrame frame{image, x11::uptimeSeconds(), std::nullopt};
    sink.queue().run([&] { sink.streamFrame(nullptr, frame); });
}

} // namespace kestio::test
