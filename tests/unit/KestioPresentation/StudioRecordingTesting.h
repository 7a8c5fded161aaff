#pragma once

#include "StudioModelTesting.h"

#include <KestioApplication/CaptureFailure.h>
#include <KestioApplication/RecordingSelection.h>

#include <functional>
#include <string>
#include <vector>

namespace kestio::test {

// The fake shell with a record of its calls in order (with the controller's reopen) and
// an optional action run inside each alert, as the nested loop of a real one would.
class ScriptedShell : public FakeStudioShell
{
public:
    void hideStudio() override
    {
        FakeStudioShell::hideStudio();
        calls.push_back("hide");
    }
    void unhideStudio() override
    {
        FakeStudioShell::unhideStudio();
        calls.push_back("unhide");
    }
    void activateStudio() override
    {
        FakeStudioShell::activateStudio();
        calls.push_back("activate");
    }
    int runAlert(const StudioAlert &alert) override
    {
        calls.push_back("alert");
        const int answer = FakeStudioShell::runAlert(alert);
        if (duringAlert) {
            duringAlert();
        }
        return answer;
    }

    std::vector<std::string> calls;
    std::function<void()> duringAlert;
};

// Displays 1 ("Main") and 2 (unnamed); windows 10 and 11 on display 1 and 20 on 2;
// applications 100 (owns 10 and 20), 101 (owns 11) and 102.
inline RecordingCatalog sampleCatalog()
{
    RecordingCatalog catalog;
    catalog.displays = {{1, "Main"}, {2, std::nullopt}};
    catalog.windows = {{10, 100, "Editor", "Code", 1},
                       {11, 101, "Terminal", "XTerm", 1},
                       {20, 100, "Notes", "Code", 2}};
    catalog.applications = {{100, "Code", "code"},
                            {101, "XTerm", "xterm"},
                            {102, "Files", "files"}};
    return catalog;
}

// The recording side of the controller: the scripted shell, a reopen action that is
// counted, and helpers that bring the controller to a stage through its operations.
class RecordingFixture : public StudioFixture
{
protected:
    void SetUp() override
    {
        StudioFixture::SetUp();
        shell = scripted;
        makeModel();
        model->setReopenStudio([this] {
            ++reopens;
            scripted->calls.push_back("reopen");
        });
        QObject::connect(model.get(), &StudioModel::quitApproved, [this] { ++approvals; });
        QObject::connect(model.get(), &StudioModel::editorDraftsDue, [this] {
            ++draftsDue;
            if (onDraftsDue) {
                onDraftsDue();
            }
        });
    }

    // The setup stage with the sample catalog loaded and window 10 chosen.
    void chooseWindow()
    {
        sources->listed = sampleCatalog();
        model->newRecording();
        ASSERT_EQ(model->stage(), StudioModel::Stage::Setup);
        wait(model->refreshSources());
        model->setWindowID(10);
        ASSERT_TRUE(model->ready());
    }

    // A running studio recording of window 10.
    void recordWindow()
    {
        chooseWindow();
        wait(model->start());
        ASSERT_EQ(model->stage(), StudioModel::Stage::Recording);
    }

    // An agent session of display 1 that records.
    RecordingID recordAgentSession()
    {
        sources->listed = sampleCatalog();
        const RecordingID id;
        RecordingSelection selection;
        selection.primary = RecordingPrimary::display(1);
        selection.displayID = 1;
        wait(model->startSession(id, selection));
        settle();
        EXPECT_TRUE(model->externalSession());
        return id;
    }

    std::shared_ptr<ScriptedShell> scripted = std::make_shared<ScriptedShell>();
    int reopens = 0;
    int approvals = 0;
    int draftsDue = 0;
    std::function<void()> onDraftsDue;
};

} // namespace kestio::test
