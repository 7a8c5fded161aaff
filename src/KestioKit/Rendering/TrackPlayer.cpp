#include "SoundOutput.h"

#include <KestioMedia/AudioMixer.h>
#include <KestioMedia/MovieSource.h>
#include <KestioRendering/TrackPlayer.h>

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>

namespace kestio {

namespace {

using Clock = std::chrono::steady_clock;

struct Probe
{
    TrackPlayer::Status status = TrackPlayer::Status::Failed;
    std::optional<std::string> failure;
    AudioInput input;
    Ticks duration = 0;
};

Probe probe(const std::filesystem::path &path)
{
    Probe result;
    try {
        if (checkPlayableAudio(path) != AudioPlayability::Playable) {
            return result;
        }
        const MovieSource source = MovieSource::open(path);
        if (source.audioTracks.empty() || source.audioTracks.front().range.isEmpty()) {
            return result;
        }
        const AudioTrack &track = source.audioTracks.front();
        result.duration = track.range.duration();
        result.input = AudioInput{source.path,
                                  track.streamIndex,
                                  {{track.range, {0, result.duration}}},
                                  1.0,
                                  1};
        result.status = TrackPlayer::Status::Ready;
    } catch (const std::exception &e) {
        result.failure = e.what();
    }
    return result;
}

} // namespace

struct TrackPlayer::Impl
{
    Status status = Status::Unknown;
    std::optional<std::string> failure;
    Ticks duration = 0;
    std::unique_ptr<SoundOutput> sound;
    QTimer endTimer;
    bool wantsToPlay = false;
    bool closed = false; // the player is gone; an answer still in flight is dropped
    bool playing = false;
    Ticks anchorPosition = 0;
    Clock::time_point anchorTime;
    std::function<void()> onStatusChanged;
    std::function<void()> onEnded;
    std::function<void(const std::string &)> onFailedDuringPlayback;

    Ticks position() const
    {
        if (!playing) {
            return anchorPosition;
        }
        const auto elapsed = std::chrono::duration<double>(Clock::now() - anchorTime).count();
        return std::min(anchorPosition + ticksFromSeconds(elapsed), duration);
    }

    void start()
    {
        if (closed || playing || status != Status::Ready) {
            return;
        }
        if (anchorPosition >= duration) {
            anchorPosition = 0;
        }
        playing = true;
        anchorTime = Clock::now();
        sound->start(anchorPosition);
        const double remaining = secondsFromTicks(duration - anchorPosition);
        endTimer.start(static_cast<int>(std::ceil(remaining * 1000)));
    }

    void stop()
    {
        anchorPosition = position();
        playing = false;
        endTimer.stop();
        if (sound) {
            sound->stop();
        }
    }

    void settle(Probe result)
    {
        if (closed) {
            return;
        }
        status = result.status;
        failure = std::move(result.failure);
        if (status == Status::Ready) {
            duration = result.duration;
            sound = std::make_unique<SoundOutput>(std::vector{std::move(result.input)}, duration);
            sound->setOnFailure([this](const std::string &text) {
                stop();
                if (onFailedDuringPlayback) {
                    onFailedDuringPlayback(text);
                }
            });
        }
        if (onStatusChanged) {
            onStatusChanged();
        }
        if (wantsToPlay && !closed) {
            start();
        }
    }
};

TrackPlayer::TrackPlayer(std::filesystem::path path)
    : m_impl(std::make_shared<Impl>())
{
    Impl &d = *m_impl;
    d.endTimer.setSingleShot(true);
    d.endTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&d.endTimer, &QTimer::timeout, [&d] {
        if (!d.playing) {
            return;
        }
        if (d.position() < d.duration) {
            d.endTimer.start(
                static_cast<int>(std::ceil(secondsFromTicks(d.duration - d.position()) * 1000)));
            return;
        }
        d.stop();
        d.anchorPosition = d.duration;
        if (d.onEnded) {
            d.onEnded();
        }
    });

    // The probe reads the file off the main thread; a player gone by then drops its answer.
    std::weak_ptr<Impl> weak = m_impl;
    QThreadPool::globalInstance()->start([weak, path = std::move(path)] {
        Probe result = probe(path);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, result = std::move(result)]() mutable {
                if (const std::shared_ptr<Impl> alive = weak.lock()) {
                    alive->settle(std::move(result));
                }
            },
            Qt::QueuedConnection);
    });
}

TrackPlayer::~TrackPlayer()
{
    m_impl->closed = true;
    m_impl->stop();
}

void TrackPlayer::play()
{
    m_impl->wantsToPlay = true;
    m_impl->start();
}

void TrackPlayer::pause()
{
    m_impl->wantsToPlay = false;
    if (m_impl->playing) {
        m_impl->stop();
    }
}

TrackPlayer::Status TrackPlayer::status() const
{
    return m_impl->status;
}

std::optional<std::string> TrackPlayer::failureText() const
{
    return m_impl->failure;
}

void TrackPlayer::setOnStatusChanged(std::function<void()> changed)
{
    m_impl->onStatusChanged = std::move(changed);
}

void TrackPlayer::setOnEnded(std::function<void()> ended)
{
    m_impl->onEnded = std::move(ended);
}

void TrackPlayer::setOnFailedDuringPlayback(std::function<void(const std::string &)> failed)
{
    m_impl->onFailedDuringPlayback = std::move(failed);
}

} // namespace kestio
