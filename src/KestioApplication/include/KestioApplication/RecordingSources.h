#pragma once

#include <KestioApplication/RecordingCatalog.h>
#include <KestioApplication/RecordingSelection.h>
#include <KestioDomain/DemoTake.h>

#include <QCoro/QCoroTask>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace kestio {

// One prepared recorder, made by RecordingSources for one selection. Belongs to the main
// thread; the capture work itself runs on the capture side's queues. Failures are
// CaptureFailure.
//
// What callers rely on: a recorder never started may simply be dropped; stop() may follow
// start() at once and is called at most once; onEnded is called on the main thread, at
// most once, when capture ends by itself, never because of stop().
class SelectedRecording
{
public:
    virtual ~SelectedRecording() = default;

    // Seconds of footage captured so far; none before the first frame. Answers at once.
    virtual std::optional<double> sourceSeconds() const { return std::nullopt; }
    // Starts capturing into a new movie at the location; returns once capture began.
    virtual QCoro::Task<void> start(std::filesystem::path to, std::function<void()> onEnded) = 0;
    // Ends capture, finishes the movie and gives the take.
    virtual QCoro::Task<DemoTake> stop() = 0;
};

// The capture side as the workflow sees it: the recordable sources, and recorders for
// selections. Called on the main thread; failures are CaptureFailure.
class RecordingSources
{
public:
    virtual ~RecordingSources() = default;

    virtual QCoro::Task<RecordingCatalog> catalog() = 0;
    // Resolves the selection against the screen now (SourceUnavailable when it no longer
    // matches) and makes a recorder without starting anything. showKeys goes to the
    // interaction recorder.
    virtual QCoro::Task<std::shared_ptr<SelectedRecording>> recorder(RecordingSelection selection,
                                                                     bool showKeys) = 0;
};

} // namespace kestio
