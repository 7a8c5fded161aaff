#include <KestioAppCore/PreviewMovies.h>
#include <KestioApplication/CancellationError.h>
#include <KestioApplication/OffMainThread.h>
#include <KestioPresentation/PreviewPlayer.h>
#include <KestioRendering/MoviePlayer.h>

#include <QTimer>

#include <map>
#include <memory>
#include <stop_token>

namespace kestio {

namespace {

// The controller's player over the media layer's: the periodic observers are precise
// 1/30 s timers on the main thread, the end observers follow the player's end. Main thread;
// owns the player and the timers.
class RenderedPreviewPlayer final : public PreviewPlayer
{
public:
    explicit RenderedPreviewPlayer(const RenderedMovie &movie)
        : m_player(movie)
    {
        m_player.setOnEnded([this] { notify(m_ends); });
        m_player.setOnFrame([this] { notify(m_frames); });
    }

    void play() override { m_player.play(); }
    void pause() override { m_player.pause(); }
    void seek(double seconds, std::function<void()> completion) override
    {
        m_player.seek(seconds, std::move(completion));
    }
    double currentTime() const override { return m_player.currentTime(); }
    QImage currentFrame() const override { return m_player.currentFrame(); }
    void setFrameSize(QSize devicePixels) override { m_player.setFrameSize(devicePixels); }

    Observer addPeriodicObserver(std::function<void()> tick) override
    {
        auto timer = std::make_unique<QTimer>();
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(1000 / kOutputFramesPerSecond);
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(tick));
        timer->start();
        const Observer id = ++m_lastObserver;
        m_ticks.emplace(id, std::move(timer));
        return id;
    }

    Observer addEndObserver(std::function<void()> ended) override
    {
        const Observer id = ++m_lastObserver;
        m_ends.emplace(id, std::move(ended));
        return id;
    }

    Observer addFrameObserver(std::function<void()> frame) override
    {
        const Observer id = ++m_lastObserver;
        m_frames.emplace(id, std::move(frame));
        return id;
    }

    void removeObserver(Observer observer) override
    {
        m_ticks.erase(observer);
        m_ends.erase(observer);
        m_frames.erase(observer);
    }

private:
    // An observer may remove itself or another one while being called.
    static void notify(const std::map<Observer, std::function<void()>> &observers)
    {
        const std::map<Observer, std::function<void()>> called = observers;
        for (const auto &[id, observer] : called) {
            if (observers.contains(id)) {
                observer();
            }
        }
    }

    MoviePlayer m_player;
    std::map<Observer, std::unique_ptr<QTimer>> m_ticks;
    std::map<Observer, std::function<void()>> m_ends;
    std::map<Observer, std::function<void()>> m_frames;
    Observer m_lastObserver = 0;
};

class RenderedPreviewItem final : public PreviewItem
{
public:
    explicit RenderedPreviewItem(std::shared_ptr<const RenderedMovie> movie)
        : m_movie(std::move(movie))
    {}

    std::shared_ptr<PreviewPlayer> makePlayer() const override
    {
        return std::make_shared<RenderedPreviewPlayer>(*m_movie);
    }

private:
    std::shared_ptr<const RenderedMovie> m_movie;
};

} // namespace

MoviePreview makeMoviePreview(RenderedMovie movie)
{
    auto shared = std::make_shared<const RenderedMovie>(std::move(movie));
    MoviePreview preview;
    preview.item = std::make_shared<RenderedPreviewItem>(shared);
    preview.videoSize = Size{double(shared->videoWidth), double(shared->videoHeight)};
    preview.exportMovie = [shared](MovieExportDestination destination,
                                   std::stop_token stop) -> QCoro::Task<void> {
        auto work = [shared, destination, stop] {
            shared->exportMovie(destination.url,
                                destination.clarity,
                                destination.gifDuration,
                                nullptr,
                                [&stop] { throwIfStopRequested(stop); });
        };
        co_await onThreadPool(std::move(work));
    };
    return preview;
}

QCoro::Task<MoviePreview> buildMoviePreview(DemoTake take, EditTimeline timeline)
{
    auto work = [take = std::move(take), timeline = std::move(timeline)] {
        return RenderedMovie::build(take, timeline);
    };
    RenderedMovie movie = co_await onThreadPool(std::move(work));
    co_return makeMoviePreview(std::move(movie));
}

} // namespace kestio
