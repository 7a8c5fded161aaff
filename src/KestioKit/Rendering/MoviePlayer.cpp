#include "SoundOutput.h"

#include <KestioMedia/FrameSource.h>
#include <KestioRendering/MoviePlayer.h>

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kestio {

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kFramesPerSecond = kOutputFramesPerSecond;

// Decoded frames kept for stepping and scrubbing back: about 40 at 1080p, 10 at 4K.
constexpr std::size_t kRecentFrameBytes = std::size_t{128} << 20;

QImage toImage(const VideoFrame &frame)
{
    const QImage::Format format =
        frame.layout == PixelLayout::Rgba ? QImage::Format_RGBA8888 : QImage::Format_ARGB32;
    return QImage(frame.bytes.data(), frame.width, frame.height, frame.stride, format).copy();
}

} // namespace

struct MoviePlayer::Impl
{
    RenderedMovie movie;
    double duration = 0;
    std::int64_t lastFrame = 0;
    bool hasFrames = false;

    // Shared with the worker, under `mutex`.
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool quit = false;
    bool playing = false;
    double anchorPosition = 0;
    Clock::time_point anchorTime = Clock::now();
    std::uint64_t generation = 0;
    std::optional<std::int64_t> seekFrame;
    std::vector<std::function<void()>> completions;
    std::int64_t shownFrame = -1;
    QImage frame;
    // Empty: the movie's own size.
    QSize frameSize;
    std::int64_t played = 0;
    std::int64_t late = 0;

    // Main thread.
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    QTimer endTimer;
    std::function<void()> onEnded;
    std::function<void()> onFrame;
    std::unique_ptr<SoundOutput> sound;

    std::thread worker;

    double timeLocked(Clock::time_point now) const
    {
        if (!playing) {
            return anchorPosition;
        }
        const double elapsed = std::chrono::duration<double>(now - anchorTime).count();
        return std::min(anchorPosition + elapsed, duration);
    }

    std::int64_t frameIndex(double seconds) const
    {
        const double index = std::floor(seconds * kFramesPerSecond + 1e-6);
        return std::clamp<std::int64_t>(static_cast<std::int64_t>(index), 0, lastFrame);
    }

    QImage compose(FrameSource &source, std::int64_t k, QSize size)
    {
        try {
            const Ticks time = outputFrameTime(k);
            const VideoFrame *decoded = source.outputFrame(time);
            if (decoded == nullptr) {
                return {};
            }
            const bool smaller = !size.isEmpty() && movie.effects.composeImageAt;
            if (smaller || movie.effects.composeImage) {
                // Handed over as it is: the one copy left is for a picture that shares
                // the decoded frame, whose pixels the source reuses.
                QImage composed = smaller ? movie.effects.composeImageAt(*decoded, time, size)
                                          : movie.effects.composeImage(*decoded, time);
                const auto *pixels = reinterpret_cast<const std::uint8_t *>(composed.constBits());
                const std::uint8_t *decodedPixels = decoded->bytes.data();
                const std::less<const std::uint8_t *> before;
                const bool shares = !before(pixels, decodedPixels)
                                    && before(pixels, decodedPixels + decoded->bytes.size());
                if (shares) {
                    composed = composed.copy();
                }
                // The canvas is opaque, so its premultiplied or ARGB32 pixels already are
                // RGB32 ones: the format the view draws without blending, as a plain copy.
                if (composed.format() == QImage::Format_ARGB32_Premultiplied
                    || composed.format() == QImage::Format_ARGB32) {
                    composed.reinterpretAsFormat(QImage::Format_RGB32);
                } else if (composed.format() != QImage::Format_RGB32) {
                    composed.convertTo(QImage::Format_RGB32);
                }
                return composed;
            }
            if (!movie.effects.compose) {
                return toImage(*decoded);
            }
            return toImage(movie.effects.compose(*decoded, time));
        } catch (...) {
            // A frame that cannot be drawn leaves the previous one on screen.
            return {};
        }
    }

    void notifyFrame()
    {
        QMetaObject::invokeMethod(
            context.get(),
            [this] {
                if (onFrame) {
                    onFrame();
                }
            },
            Qt::QueuedConnection);
    }

    void show(std::int64_t k, QImage image)
    {
        shownFrame = k;
        if (!image.isNull()) {
            frame = std::move(image);
        }
    }

    void run()
    {
        std::unique_ptr<FrameSource> source;
        try {
            source = std::make_unique<FrameSource>(movie.asset, movie.effects.layout);
            source->keepRecentFrames(kRecentFrameBytes);
        } catch (...) {
        }
        std::unique_lock lock(mutex);
        while (!quit) {
            if (seekFrame) {
                const std::int64_t k = *seekFrame;
                seekFrame.reset();
                std::vector<std::function<void()>> done;
                done.swap(completions);
                const QSize size = frameSize;
                lock.unlock();
                QImage image = source ? compose(*source, k, size) : QImage();
                lock.lock();
                // A newer seek made meanwhile shows its own frame next.
                if (!seekFrame) {
                    show(k, std::move(image));
                }
                lock.unlock();
                notifyFrame();
                for (const std::function<void()> &completion : done) {
                    completion();
                }
                lock.lock();
                continue;
            }
            if (!playing || !source || !hasFrames) {
                wake.wait(lock);
                continue;
            }
            const std::uint64_t started = generation;
            const std::int64_t now = frameIndex(timeLocked(Clock::now()));
            const std::int64_t next = std::max(shownFrame + 1, now);
            if (next > lastFrame) {
                wake.wait(lock);
                continue;
            }
            const QSize size = frameSize;
            lock.unlock();
            QImage image = compose(*source, next, size);
            lock.lock();
            if (generation != started) {
                continue;
            }
            const auto due =
                anchorTime
                + std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double>(next / kFramesPerSecond - anchorPosition));
            wake.wait_until(lock, due, [&] { return quit || generation != started; });
            if (generation != started || quit) {
                continue;
            }
            const auto shownAt = Clock::now();
            ++played;
            if (shownAt - due > std::chrono::duration<double>(1 / kFramesPerSecond)) {
                ++late;
            }
            show(next, std::move(image));
            lock.unlock();
            notifyFrame();
            lock.lock();
        }
    }

    void startAudio(double position)
    {
        if (sound) {
            sound->start(ticksFromSeconds(position));
        }
    }

    void stopAudio()
    {
        if (sound) {
            sound->stop();
        }
    }

    void scheduleEnd(double position)
    {
        const double remaining = std::max(duration - position, 0.0);
        endTimer.start(static_cast<int>(std::ceil(remaining * 1000)));
    }
};

MoviePlayer::MoviePlayer(RenderedMovie movie)
    : m_impl(std::make_unique<Impl>())
{
    Impl &d = *m_impl;
    d.movie = std::move(movie);
    d.duration = secondsFromTicks(d.movie.asset.duration());
    const std::int64_t frames = d.movie.asset.outputFrameCount();
    d.hasFrames = frames > 0;
    d.lastFrame = std::max<std::int64_t>(frames - 1, 0);

    d.endTimer.setSingleShot(true);
    d.endTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&d.endTimer, &QTimer::timeout, d.context.get(), [&d] {
        std::unique_lock lock(d.mutex);
        if (!d.playing) {
            return;
        }
        const double now = d.timeLocked(Clock::now());
        if (now < d.duration) {
            lock.unlock();
            d.scheduleEnd(now);
            return;
        }
        d.anchorPosition = d.duration;
        d.playing = false;
        ++d.generation;
        lock.unlock();
        d.wake.notify_all();
        d.stopAudio();
        if (d.onEnded) {
            d.onEnded();
        }
    });

    // Sound that cannot be decoded leaves the movie playing silently.
    d.sound = std::make_unique<SoundOutput>(d.movie.asset.audio, d.movie.asset.duration());
    d.worker = std::thread([&d] { d.run(); });
}

MoviePlayer::~MoviePlayer()
{
    Impl &d = *m_impl;
    d.endTimer.stop();
    {
        const std::lock_guard lock(d.mutex);
        d.quit = true;
    }
    d.wake.notify_all();
    d.worker.join();
    d.stopAudio();
    // Completions of seeks the worker never reached still run, as promised.
    for (const std::function<void()> &completion : d.completions) {
        completion();
    }
}

void MoviePlayer::play()
{
    Impl &d = *m_impl;
    double position = 0;
    {
        const std::lock_guard lock(d.mutex);
        if (d.playing || !d.hasFrames) {
            return;
        }
        d.playing = true;
        d.anchorTime = Clock::now();
        position = d.anchorPosition;
        ++d.generation;
    }
    d.wake.notify_all();
    d.scheduleEnd(position);
    d.startAudio(position);
}

void MoviePlayer::pause()
{
    Impl &d = *m_impl;
    {
        const std::lock_guard lock(d.mutex);
        if (!d.playing) {
            return;
        }
        d.anchorPosition = d.timeLocked(Clock::now());
        d.playing = false;
        ++d.generation;
        // A late frame may not have reached the screen yet: the paused picture is the one
        // at the paused time, so the picture and the time agree.
        const std::int64_t paused = d.frameIndex(d.anchorPosition);
        if (!d.seekFrame && d.shownFrame >= 0 && paused != d.shownFrame) {
            d.seekFrame = paused;
        }
    }
    d.wake.notify_all();
    d.endTimer.stop();
    d.stopAudio();
}

bool MoviePlayer::isPlaying() const
{
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->playing;
}

void MoviePlayer::seek(double seconds, std::function<void()> completion)
{
    Impl &d = *m_impl;
    const double target = std::isfinite(seconds) ? std::clamp(seconds, 0.0, d.duration) : 0.0;
    bool playing = false;
    {
        const std::lock_guard lock(d.mutex);
        d.anchorPosition = target;
        d.anchorTime = Clock::now();
        d.seekFrame = d.frameIndex(target);
        if (completion) {
            d.completions.push_back(std::move(completion));
        }
        ++d.generation;
        playing = d.playing;
    }
    d.wake.notify_all();
    if (playing) {
        d.scheduleEnd(target);
        d.startAudio(target);
    }
}

double MoviePlayer::currentTime() const
{
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->timeLocked(Clock::now());
}

double MoviePlayer::duration() const
{
    return m_impl->duration;
}

QImage MoviePlayer::currentFrame() const
{
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->frame;
}

void MoviePlayer::setFrameSize(QSize pixels)
{
    Impl &d = *m_impl;
    const QSize full(d.movie.videoWidth, d.movie.videoHeight);
    QSize size;
    if (!pixels.isEmpty() && !full.isEmpty()
        && (pixels.width() < full.width() || pixels.height() < full.height())) {
        const double scale = std::min(double(pixels.width()) / full.width(),
                                      double(pixels.height()) / full.height());
        size = QSize(std::max(int(std::lround(full.width() * scale)), 1),
                     std::max(int(std::lround(full.height() * scale)), 1));
        // The view's own rounding of the same fit: take its pixels, for a 1:1 paint.
        if (std::abs(size.width() - pixels.width()) <= 1
            && std::abs(size.height() - pixels.height()) <= 1) {
            size = pixels;
        }
    }
    {
        const std::lock_guard lock(d.mutex);
        if (size == d.frameSize) {
            return;
        }
        d.frameSize = size;
        // Playback composes the next frames at the new size anyway.
        if (d.playing || d.shownFrame < 0 || d.seekFrame) {
            return;
        }
        d.seekFrame = d.shownFrame;
    }
    d.wake.notify_all();
}

void MoviePlayer::setOnEnded(std::function<void()> ended)
{
    m_impl->onEnded = std::move(ended);
}

void MoviePlayer::setOnFrame(std::function<void()> frame)
{
    m_impl->onFrame = std::move(frame);
}

std::int64_t MoviePlayer::playedFrames() const
{
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->played;
}

std::int64_t MoviePlayer::lateFrames() const
{
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->late;
}

bool MoviePlayer::hasAudioOutput() const
{
    return m_impl->sound->hasOutput();
}

} // namespace kestio
