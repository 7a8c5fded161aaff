#pragma once

#include "StudioModelProbe.h"

#include <KestioApplication/RecordingLibraryError.h>
#include <KestioApplication/RecordingWorkflow.h>
#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/FakeLibraries.h>
#include <KestioTestSupport/FakeRecording.h>

#include <QSettings>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace kestio {

namespace test {

class FakeStudioShell : public StudioShell
{
public:
    void hideStudio() override { ++hides; }
    void unhideStudio() override { ++unhides; }
    void activateStudio() override { ++activations; }
    int runAlert(const StudioAlert &alert) override
    {
        alerts.push_back(alert);
        return alertAnswer;
    }
    std::vector<std::filesystem::path> runOpenPanel(const StudioOpenPanel &panel) override
    {
        panels.push_back(panel);
        return chosen;
    }
    std::uint32_t mainDisplayID() override { return mainDisplay; }

    int hides = 0;
    int unhides = 0;
    int activations = 0;
    int alertAnswer = 0;
    std::vector<StudioAlert> alerts;
    std::vector<StudioOpenPanel> panels;
    std::vector<std::filesystem::path> chosen;
    std::uint32_t mainDisplay = 1;
};

// A player whose seeks complete when the test says so, and whose observers the test fires.
class FakePreviewPlayer : public PreviewPlayer
{
public:
    struct Seek
    {
        double seconds = 0;
        std::function<void()> completion;
    };

    void play() override { ++plays; }
    void pause() override { ++pauses; }
    void seek(double seconds, std::function<void()> completion) override
    {
        seeks.push_back({seconds, std::move(completion)});
    }
    double currentTime() const override { return time; }
    QImage currentFrame() const override { return frame; }
    void setFrameSize(QSize devicePixels) override { frameSizes.push_back(devicePixels); }
    Observer addPeriodicObserver(std::function<void()> tick) override
    {
        ticks[++lastObserver] = std::move(tick);
        return lastObserver;
    }
    Observer addEndObserver(std::function<void()> ended) override
    {
        ends[++lastObserver] = std::move(ended);
        return lastObserver;
    }
    Observer addFrameObserver(std::function<void()> shown) override
    {
        frames[++lastObserver] = std::move(shown);
        return lastObserver;
    }
    void removeObserver(Observer observer) override
    {
        removed.insert(observer);
        ticks.erase(observer);
        ends.erase(observer);
        frames.erase(observer);
    }

    void tick()
    {
        for (auto &[id, observer] : std::map(ticks)) {
            observer();
        }
    }
    void end()
    {
        for (auto &[id, observer] : std::map(ends)) {
            observer();
        }
    }
    // Makes `image` the current frame and tells the frame observers.
    void show(QImage image)
    {
        frame = std::move(image);
        for (auto &[id, observer] : std::map(frames)) {
            observer();
        }
    }
    void completeSeeks()
    {
        std::vector<Seek> pending;
        pending.swap(seeks);
        for (Seek &seek : pending) {
            seek.completion();
        }
    }

    int plays = 0;
    int pauses = 0;
    double time = 0;
    QImage frame;
    std::vector<QSize> frameSizes;
    std::vector<Seek> seeks;
    std::map<Observer, std::function<void()>> ticks;
    std::map<Observer, std::function<void()>> ends;
    std::map<Observer, std::function<void()>> frames;
    std::set<Observer> removed;
    Observer lastObserver = 100;
};

// An item whose players the test can reach.
class FakePreviewItem : public PreviewItem
{
public:
    std::shared_ptr<PreviewPlayer> makePlayer() const override
    {
        auto player = std::make_shared<FakePreviewPlayer>();
        players.push_back(player);
        return player;
    }

    mutable std::vector<std::shared_ptr<FakePreviewPlayer>> players;
};

// The sound probe: answers per movie, each movie behind its own gate.
struct FakeSoundProbe
{
    std::map<std::filesystem::path, bool> answers;
    std::map<std::filesystem::path, FakeGate> gates;
    std::vector<std::filesystem::path> asked;

    StudioModel::SoundProbe function()
    {
        return [this](std::filesystem::path url) -> QCoro::Task<bool> {
            asked.push_back(url);
            co_await gates[url].pass();
            co_return answers[url];
        };
    }
};

// A controller over the fakes and the real workflow over its fakes, on the test fixture
// `Base` (the widget suites put it on their own).
template<typename Base = ::testing::Test>
class StudioFixtureOn : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        AppLanguage::setTranslationsFolder(QStringLiteral(KESTIO_TRANSLATIONS_DIR));
        useLanguage(QStringLiteral("zh-Hans"));
        makeModel();
    }

    void TearDown() override
    {
        // The base goes first: the widget fixture closes the windows observing the model.
        Base::TearDown();
        model.reset();
        settle();
        QSettings(QStringLiteral("Kestio"), QStringLiteral("Kestio"))
            .remove(QString::fromUtf8(AppLanguage::preferenceKey));
    }

    static void useLanguage(const QString &rawValue)
    {
        QSettings settings(QStringLiteral("Kestio"), QStringLiteral("Kestio"));
        settings.setValue(QString::fromUtf8(AppLanguage::preferenceKey), rawValue);
        settings.sync();
    }

    void makeModel()
    {
        model = std::make_unique<StudioModel>(
            workflow,
            library,
            music,
            [](std::filesystem::path, std::filesystem::path folder)
                -> QCoro::Task<std::filesystem::path> { co_return folder / "copy.m4a"; },
            [](RecordingSelection) -> QCoro::Task<QImage> { co_return QImage(); },
            [](DemoTake, EditTimeline) -> QCoro::Task<MoviePreview> { co_return MoviePreview{}; },
            [this](bool prompt) {
                inputAsked.push_back(prompt);
                return true;
            },
            [this](bool prompt) {
                accessibilityAsked.push_back(prompt);
                return true;
            },
            shell,
            sound.function());
        probe = std::make_unique<StudioModelProbe>(*model);
    }

    // Opens the recording in the editor through the library screen.
    void openInEditor(const RecordingSummary &summary)
    {
        wait(model->open(summary));
        settle();
        ASSERT_EQ(model->stage(), StudioModel::Stage::Editing);
    }

    CallLog log;
    std::shared_ptr<FakeRecordingSources> sources = std::make_shared<FakeRecordingSources>(&log);
    std::shared_ptr<FakeRecordingWorkspace> workspace =
        std::make_shared<FakeRecordingWorkspace>(&log);
    std::shared_ptr<RecordingWorkflow> workflow = RecordingWorkflow::create(sources, workspace);
    std::shared_ptr<FakeRecordingLibrary> library = std::make_shared<FakeRecordingLibrary>();
    std::shared_ptr<FakeMusicLibrary> music = std::make_shared<FakeMusicLibrary>();
    std::shared_ptr<FakeStudioShell> shell = std::make_shared<FakeStudioShell>();
    FakeSoundProbe sound;
    std::vector<bool> inputAsked;
    std::vector<bool> accessibilityAsked;
    std::unique_ptr<StudioModel> model;
    std::unique_ptr<StudioModelProbe> probe;
};

using StudioFixture = StudioFixtureOn<>;

} // namespace test
} // namespace kestio
