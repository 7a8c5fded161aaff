#pragma once

#include "EditorScreenTesting.h"

#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/WidgetTesting.h>
#include <KestioViews/EditorShortcuts.h>
#include <KestioViews/EditorTimelineView.h>
#include <KestioViews/StudioTheme.h>

#include <QApplication>
#include <QSettings>
#include <QTest>

#include <functional>
#include <memory>

namespace kestio::test {

// The timeline panel over the controller in the editor, in the light theme, with its
// shortcuts in a file of the test's own.
class TimelineFixture : public EditorScreenFixture
{
protected:
    // The label column and the trailing padding around the scroll view.
    static constexpr int kInset = EditorTimelineView::kLanesInset;

    void TearDown() override
    {
        view.reset();
        EditorScreenFixture::TearDown();
    }

    // A take of `duration` source seconds whose decisions `edit` sets before it opens, its
    // preview ready.
    void openWith(double duration, const std::function<void(EditDecisions &)> &edit)
    {
        summary = library->add(duration);
        edit(library->entries[summary.id].edits);
        openInEditor(summary);
        player = finishRender();
        ASSERT_TRUE(player);
    }

    // The panel as a window whose content is `contentWidth` wide at scale 1.
    void show(int contentWidth = 720)
    {
        view = std::make_unique<EditorTimelineView>(*model, *shortcuts);
        const QSize size(contentWidth + kInset, 210);
        view->resize(size);
        ASSERT_TRUE(showAndWait(view.get(), size));
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        settle();
    }

    std::unique_ptr<EditorTimelineView> view;
    std::shared_ptr<FakePreviewPlayer> player;
};

} // namespace kestio::test
