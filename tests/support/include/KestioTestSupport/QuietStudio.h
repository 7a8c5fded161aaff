#pragma once

#include <KestioApplication/RecordingWorkflow.h>
#include <KestioPresentation/StudioModel.h>
#include <KestioTestSupport/FakeLibraries.h>
#include <KestioTestSupport/FakeRecording.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace kestio::test {

// Header-only: for suites and benchmarks of the views that link KestioPresentation.

// A shell that shows nothing: every alert takes its first button, every open panel
// answers the files the test chose.
class QuietStudioShell : public StudioShell
{
public:
    void hideStudio() override {}
    void unhideStudio() override {}
    void activateStudio() override {}
    int runAlert(const StudioAlert &) override { return 0; }
    std::vector<std::filesystem::path> runOpenPanel(const StudioOpenPanel &) override
    {
        ++panels;
        return chosen;
    }
    std::uint32_t mainDisplayID() override { return 1; }

    int panels = 0;
    std::vector<std::filesystem::path> chosen;
};

// A studio controller over `library` (and `workspace` for its recordings) with nothing to
// capture, render, copy or probe: what the library screens need of it.
inline std::unique_ptr<StudioModel>
makeQuietStudio(std::shared_ptr<RecordingLibrary> library,
                std::shared_ptr<RecordingWorkspace> workspace,
                std::shared_ptr<StudioShell> shell = std::make_shared<QuietStudioShell>())
{
    return std::make_unique<StudioModel>(
        RecordingWorkflow::create(std::make_shared<FakeRecordingSources>(), std::move(workspace)),
        std::move(library),
        std::make_shared<FakeMusicLibrary>(),
        [](std::filesystem::path, std::filesystem::path folder)
            -> QCoro::Task<std::filesystem::path> { co_return folder / "copy.m4a"; },
        [](RecordingSelection) -> QCoro::Task<QImage> { co_return QImage(); },
        [](DemoTake, EditTimeline) -> QCoro::Task<MoviePreview> { co_return MoviePreview{}; },
        [](bool) { return true; },
        [](bool) { return true; },
        std::move(shell),
        [](std::filesystem::path) -> QCoro::Task<bool> { co_return false; });
}

} // namespace kestio::test
