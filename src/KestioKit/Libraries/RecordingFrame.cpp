#include "KestioLibraries/RecordingFrame.h"

#include <KestioApplication/OffMainThread.h>
#include <KestioDomain/ProjectCommandError.h>
#include <KestioMedia/ExactFrameReader.h>
#include <KestioRendering/ProjectOutput.h>

#include <QFile>
#include <QImageWriter>

#include <cstring>
#include <system_error>
#include <utility>

#include <unistd.h>

namespace kestio {

namespace {

ProjectCommandError frameUnavailable()
{
    return ProjectCommandError("frame_unavailable", "无法读取该源时间的录制画面。");
}

ProjectCommandError pngFailed(std::string detail = {})
{
    return ProjectCommandError("output_failed", "无法写入 PNG 文件。", std::move(detail));
}

std::function<void()> &writeHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

namespace detail {

void setRecordingFrameWriteHookForTesting(std::function<void()> hook)
{
    writeHook() = std::move(hook);
}

} // namespace detail

RecordingFrame RecordingFrame::readNow(const std::filesystem::path &movie, double seconds)
{
    try {
        ExactFrameReader reader(movie);
        const ExactFrame frame =
            reader.frameAt(ExactFrameReader::nanosecondsFromSeconds(seconds), ExactFrameMode::Rgb);
        QImage image(frame.width, frame.height, QImage::Format_RGB888);
        if (image.isNull()) {
            throw frameUnavailable();
        }
        for (int y = 0; y < frame.height; ++y) {
            std::memcpy(image.scanLine(y),
                        frame.bytes.data() + static_cast<std::size_t>(y) * frame.stride,
                        static_cast<std::size_t>(frame.width) * 3);
        }
        return RecordingFrame{std::move(image), frame.offsetSeconds};
    } catch (const ProjectCommandError &) {
        throw;
    } catch (...) {
        throw frameUnavailable();
    }
}

QCoro::Task<RecordingFrame> RecordingFrame::read(std::filesystem::path movie, double seconds)
{
    // By reference into this frame: GCC 12 destroys copies captured in a co_await operand
    // twice.
    co_return co_await onThreadPool([&movie, seconds] { return readNow(movie, seconds); });
}

void RecordingFrame::writeNow(const ProjectOutput &output) const
{
    if (writeHook()) {
        writeHook()();
    }
    ProjectOutput::Temporary temporary;
    try {
        temporary = output.createTemporary("png");
    } catch (const ProjectCommandError &e) {
        // A folder that moved away is the output's own failure; anything else is the PNG's.
        if (e.code() == "invalid_output") {
            throw;
        }
        throw pngFailed(e.detail());
    } catch (...) {
        throw pngFailed();
    }
    try {
        {
            // Written through the descriptor made in the held folder, never by path.
            QFile file;
            if (!file.open(temporary.fd.get(),
                           QIODevice::WriteOnly,
                           QFileDevice::DontCloseHandle)) {
                throw pngFailed();
            }
            QImageWriter writer(&file, "png");
            if (!writer.write(image) || !file.flush()) {
                throw pngFailed();
            }
        }
        if (::fsync(temporary.fd.get()) != 0) {
            throw pngFailed();
        }
        output.publish(temporary);
    } catch (...) {
        output.removeTemporary(temporary);
        throw;
    }
}

QCoro::Task<void> RecordingFrame::write(const ProjectOutput &output) const
{
    const ProjectOutput *held = &output;
    const RecordingFrame *self = this;
    co_await onThreadPool([self, held] { self->writeNow(*held); });
}

} // namespace kestio
