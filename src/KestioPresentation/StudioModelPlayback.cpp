#include "FailureText.h"

#include <KestioApplication/CancellationError.h>
#include <KestioApplication/MainThread.h>
#include <KestioPresentation/StudioModel.h>

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace kestio {

namespace {

constexpr double kFramesPerSecond = EditTimeline::frameRate();

bool isCancellation(const std::exception_ptr &failure)
{
    if (!failure) {
        return false;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const CancellationError &) {
        return true;
    } catch (...) {
    }
    return false;
}

} // namespace

void StudioModel::refreshPreview()
{
    if (!m_timeline || !m_take) {
        return;
    }
    const Uuid render = Uuid::random();
    m_revision = render;
    m_draftRevision.reset();
    publish(m_waitingForExport, false, &StudioModel::waitingForExportChanged);

    m_renderTask.requestStop();
    detachPlayerObservers();
    if (m_player) {
        m_player->pause();
    }
    publish(m_isPlaying, false, &StudioModel::isPlayingChanged);
    publish(m_outputFile, std::nullopt, &StudioModel::outputFileChanged);

    if (m_timeline->isEmpty()) {
        m_movie.reset();
        publish(m_player, nullptr, &StudioModel::playerChanged);
        publish(m_rendering, false, &StudioModel::renderingChanged);
        return;
    }
    publish(m_rendering, true, &StudioModel::renderingChanged);
    const QPointer<StudioModel> self(this);
    m_renderTask = spawnTask([self, render, take = *m_take, timeline = *m_timeline](
                                 std::stop_token stop) -> QCoro::Task<void> {
        if (self) {
            co_await self->renderPreview(render, take, timeline, stop);
        }
    });
}

QCoro::Task<void>
StudioModel::renderPreview(Uuid render, DemoTake take, EditTimeline timeline, std::stop_token stop)
{
    const QPointer<StudioModel> self(this);
    std::optional<MoviePreview> result;
    std::exception_ptr failure;
    try {
        result.emplace(co_await m_buildMovie(std::move(take), std::move(timeline)));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    const bool cancelled = stop.stop_requested() || isCancellation(failure);
    if (result) {
        if (cancelled || m_revision != render) {
            co_return;
        }
        m_movie = *result;
        std::shared_ptr<PreviewPlayer> player = result->item ? result->item->makePlayer() : nullptr;
        publish(m_player, player, &StudioModel::playerChanged);
        if (player) {
            observePlayback(player);
        }
        seek(m_playhead);
        if (m_revision == render) {
            publish(m_rendering, false, &StudioModel::renderingChanged);
        }
        co_return;
    }
    if (!cancelled && m_revision == render) {
        m_movie.reset();
        publish(m_player, nullptr, &StudioModel::playerChanged);
        setNotice(failureText(failure));
    }
    if (m_revision == render) {
        publish(m_rendering, false, &StudioModel::renderingChanged);
    }
}

void StudioModel::observePlayback(const std::shared_ptr<PreviewPlayer> &player)
{
    const QPointer<StudioModel> self(this);
    const std::weak_ptr<PreviewPlayer> weak = player;
    m_timeObserver = player->addPeriodicObserver([self, weak] {
        const std::shared_ptr<PreviewPlayer> observed = weak.lock();
        if (self && observed && self->m_player == observed && self->m_isPlaying) {
            self->takePlayerTime();
        }
    });
    m_endObserver = player->addEndObserver([self, weak] {
        const std::shared_ptr<PreviewPlayer> observed = weak.lock();
        if (!self || !observed || self->m_player != observed || !self->m_isPlaying
            || self->m_seeking) {
            return;
        }
        self->publish(self->m_isPlaying, false, &StudioModel::isPlayingChanged);
        self->seek(self->timelineDuration());
    });
}

void StudioModel::seek(double outputTime)
{
    if (!m_player || !std::isfinite(outputTime) || m_exporting) {
        return;
    }
    publish(m_playhead, withinTimeline(outputTime), &StudioModel::playheadChanged);
    const double target = displayedFrameTime();
    const Uuid id = Uuid::random();
    m_seekID = id;
    publish(m_seeking, true, &StudioModel::seekingChanged);
    const QPointer<StudioModel> self(this);
    m_player->seek(target, [self, id] {
        // QPointer may only be read on the main thread, so the check waits for the hop.
        postToMainThread([self, id] {
            if (self && self->m_seekID == id) {
                self->publish(self->m_seeking, false, &StudioModel::seekingChanged);
            }
        });
    });
}

double StudioModel::displayedFrameTime() const
{
    const double duration = timelineDuration();
    const double last = std::max(std::ceil(duration * kFramesPerSecond) - 1, 0.0);
    return std::min(std::floor(m_playhead * kFramesPerSecond + 1e-6), last) / kFramesPerSecond;
}

void StudioModel::beginScrub()
{
    if (m_scrubbing) {
        return;
    }
    commitPendingRotationDraft();
    m_scrubbing = true;
    m_resumeAfterScrub = m_isPlaying;
    if (m_player) {
        m_player->pause();
    }
    publish(m_isPlaying, false, &StudioModel::isPlayingChanged);
}

void StudioModel::endScrub()
{
    if (!m_scrubbing) {
        return;
    }
    m_scrubbing = false;
    const double duration = timelineDuration();
    if (m_resumeAfterScrub && duration > m_playhead) {
        togglePlayback();
    }
    m_resumeAfterScrub = false;
}

void StudioModel::stepFrame(int frames)
{
    if (!m_player || m_rendering || m_exporting) {
        return;
    }
    m_player->pause();
    publish(m_isPlaying, false, &StudioModel::isPlayingChanged);
    const double duration = timelineDuration();
    const double base = m_playhead >= duration ? std::ceil(duration * kFramesPerSecond)
                                               : std::floor(m_playhead * kFramesPerSecond + 1e-6);
    seek((frames + base) / kFramesPerSecond);
}

void StudioModel::togglePlayback()
{
    if (!m_player || m_rendering || m_exporting) {
        return;
    }
    if (m_isPlaying) {
        pausePlayer();
        publish(m_isPlaying, false, &StudioModel::isPlayingChanged);
        return;
    }
    const double duration = timelineDuration();
    if (m_playhead >= duration) {
        seek(0);
    }
    publish(m_isPlaying, true, &StudioModel::isPlayingChanged);
    m_player->play();
}

bool StudioModel::canTargetFrame() const
{
    return m_player && !m_rendering && !m_seeking && !m_isPlaying && !m_exporting;
}

void StudioModel::pausePlayer()
{
    const bool wasPlaying = m_isPlaying;
    m_player->pause();
    if (wasPlaying) {
        takePlayerTime();
    }
}

void StudioModel::takePlayerTime()
{
    const double t = m_player->currentTime();
    if (!m_seeking && !m_scrubbing && std::isfinite(t)) {
        publish(m_playhead, withinTimeline(t), &StudioModel::playheadChanged);
    }
}

double StudioModel::timelineDuration() const
{
    return m_timeline ? m_timeline->duration() : 0;
}

double StudioModel::withinTimeline(double t) const
{
    return std::min(std::max(t, 0.0), timelineDuration());
}

void StudioModel::pausePlayback()
{
    if (m_player) {
        pausePlayer();
    }
    publish(m_isPlaying, false, &StudioModel::isPlayingChanged);
}

void StudioModel::pauseForTimelineEdit()
{
    commitPendingRotationDraft();
    pausePlayback();
}

void StudioModel::retryPreview()
{
    if (m_exporting || m_rendering) {
        return;
    }
    setNotice(std::nullopt);
    refreshPreview();
}

std::optional<Size> StudioModel::previewVideoSize() const
{
    if (!m_movie) {
        return std::nullopt;
    }
    return m_movie->videoSize;
}

} // namespace kestio
