#include <KestioApplication/CaptureFailure.h>
#include <KestioCapture/ScreenCaptureSources.h>
#include <KestioTestSupport/EventLoop.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestio {
namespace {

// Both fakes write what happens into one log, so the order is visible.
struct Log
{
    std::vector<std::string> steps;
};

class FakeInteraction : public InteractionCapture
{
public:
    explicit FakeInteraction(Log &log)
        : m_log(log)
    {}
    void start() override { m_log.steps.push_back("interaction start"); }
    void removeListeners() override { m_log.steps.push_back("remove listeners"); }
    QCoro::Task<void>
    resolveCarets(std::filesystem::path movie,
                  double duration,
                  std::function<std::optional<double>(double)> sourceSeconds) override
    {
        m_log.steps.push_back("resolve " + movie.filename().string() + " "
                              + std::to_string(duration) + " "
                              + std::to_string(sourceSeconds(12.5).value_or(-1)));
        co_return;
    }
    void append(DemoTake &take,
                const std::function<std::optional<double>(double)> &sourceSeconds) override
    {
        m_log.steps.push_back("append");
        take.cues.push_back({sourceSeconds(11).value_or(-1), "⌘"});
    }
    void clearEvidence() override { m_log.steps.push_back("clear"); }

private:
    Log &m_log;
};

class FakeRecorder : public CaptureRecorder
{
public:
    FakeRecorder(Log &log, bool failStart, bool failStop)
        : m_log(log)
        , m_failStart(failStart)
        , m_failStop(failStop)
    {}
    QCoro::Task<void> start(const CaptureSelection &,
                            std::filesystem::path to,
                            std::function<void()> onEnded) override
    {
        m_log.steps.push_back("recorder start " + to.filename().string());
        if (m_failStart) {
            throw CaptureFailure(CaptureFailureCase::Empty);
        }
        m_origin = 10;
        ended = std::move(onEnded);
        co_return;
    }
    QCoro::Task<DemoTake> stop() override
    {
        m_log.steps.push_back("recorder stop");
        if (m_failStop) {
            throw CaptureFailure(CaptureFailureCase::Busy);
        }
        DemoTake take;
        take.url = "/tmp/take.mp4";
        take.duration = 2.5;
        co_return take;
    }
    std::optional<double> sourceSeconds(double uptime) const override
    {
        if (!m_origin) {
            return std::nullopt;
        }
        return uptime - *m_origin;
    }

    std::function<void()> ended;

private:
    Log &m_log;
    bool m_failStart;
    bool m_failStop;
    std::optional<double> m_origin;
};

struct Made
{
    std::shared_ptr<ScreenRecording> recording;
    FakeRecorder *recorder;
};

Made make(Log &log, bool failStart = false, bool failStop = false)
{
    auto recorder = std::make_unique<FakeRecorder>(log, failStart, failStop);
    FakeRecorder *raw = recorder.get();
    auto recording = std::make_shared<ScreenRecording>(CaptureSelection{},
                                                       std::make_unique<FakeInteraction>(log),
                                                       std::move(recorder));
    return {recording, raw};
}

TEST(ScreenRecording, StopResolvesCaretsThenAppendsInSourceTime)
{
    Log log;
    auto [recording, recorder] = make(log);
    EXPECT_FALSE(recording->sourceSeconds()) << "none before the first frame";
    test::wait(recording->start("/tmp/movie.mp4", [] {}));
    EXPECT_TRUE(recording->sourceSeconds());
    const DemoTake take = test::wait(recording->stop());
    ASSERT_EQ(take.cues.size(), 1u);
    EXPECT_DOUBLE_EQ(take.cues[0].time, 1);
    const std::vector<std::string> expected{"interaction start",
                                            "recorder start movie.mp4",
                                            "remove listeners",
                                            "recorder stop",
                                            "resolve take.mp4 2.500000 2.500000",
                                            "append",
                                            "clear"};
    EXPECT_EQ(log.steps, expected);
}

TEST(ScreenRecording, FailedStartRemovesTheListeners)
{
    Log log;
    auto [recording, recorder] = make(log, true);
    EXPECT_THROW(test::wait(recording->start("/tmp/movie.mp4", [] {})), CaptureFailure);
    const std::vector<std::string> expected{"interaction start",
                                            "recorder start movie.mp4",
                                            "remove listeners"};
    EXPECT_EQ(log.steps, expected);
}

TEST(ScreenRecording, FailedStopLeavesTheEvidence)
{
    Log log;
    auto [recording, recorder] = make(log, false, true);
    test::wait(recording->start("/tmp/movie.mp4", [] {}));
    EXPECT_THROW(test::wait(recording->stop()), CaptureFailure);
    EXPECT_EQ(log.steps.back(), "recorder stop");
}

TEST(ScreenRecording, EndingByItselfRemovesListenersThenTellsTheCaller)
{
    Log log;
    auto [recording, recorder] = make(log);
    bool told = false;
    test::wait(recording->start("/tmp/movie.mp4", [&] {
        told = true;
        log.steps.push_back("told");
    }));
    recorder->ended();
    EXPECT_TRUE(told);
    EXPECT_EQ(log.steps.back(), "told");
    EXPECT_EQ(log.steps[log.steps.size() - 2], "remove listeners");
    // Without the recording the caller is still told.
    auto ended = recorder->ended;
    log.steps.clear();
    recording.reset();
    ended();
    EXPECT_EQ(log.steps, std::vector<std::string>{"told"});
}

} // namespace
} // namespace kestio
