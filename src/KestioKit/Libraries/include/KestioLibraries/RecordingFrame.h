#pragma once

#include <QImage>

#include <QCoro/QCoroTask>

#include <filesystem>
#include <functional>

namespace kestio {

class ProjectOutput;

// One frame of a recording's untouched source movie, the one shown at a source time, and
// its PNG still for "project.frame". A plain value: the upright 8-bit RGB picture at the
// movie's size and the exact start of that frame, in seconds from the start of the video
// track. Reading and writing decode and encode, so they run on the thread pool; the
// asynchronous forms are awaited from main-thread coroutines and resume there.
struct RecordingFrame
{
    QImage image;
    double sourceTime = 0;

    // The last frame that starts at or before the track's start plus `seconds` (taken in
    // whole nanoseconds, halves away from zero), never one that starts later. Every failure
    // is ProjectCommandError "frame_unavailable".
    static QCoro::Task<RecordingFrame> read(std::filesystem::path movie, double seconds);
    static RecordingFrame readNow(const std::filesystem::path &movie, double seconds);

    // Writes the PNG into a new hidden file of the output's held folder and publishes it.
    // "output_failed" "无法写入 PNG 文件。" when the PNG cannot be written, or the output's
    // own failure; the temporary file never stays. The output must outlive the wait.
    QCoro::Task<void> write(const ProjectOutput &output) const;
    void writeNow(const ProjectOutput &output) const;
};

namespace detail {

// Tests only: called on the writing thread once the output's checks are done, before the
// temporary file is made, so a test can swap the output folder there. Not synchronized.
void setRecordingFrameWriteHookForTesting(std::function<void()> hook);

} // namespace detail

} // namespace kestio
