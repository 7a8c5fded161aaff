#include <KestioApplication/EditProject.h>

#include <gtest/gtest.h>

namespace kestio {
namespace {

DemoTake tenSecondTake()
{
    DemoTake take;
    take.url = "/library/A/movie.mp4";
    take.duration = 10;
    return take;
}

TEST(EditProjectTest, TimelineIsDerivedOnceFromTheTakeAndDecisions)
{
    const RecordingSummary summary{RecordingID(), {}, {}, 10, "Demo"};
    EditDecisions cut = EditDecisions::standard();
    cut.deletions = {TimeRange{2, 4}};
    for (const EditDecisions &edits : {EditDecisions::standard(), cut}) {
        EditProject project(summary, tenSecondTake(), edits);
        const EditTimeline expected(tenSecondTake(), edits);
        EXPECT_EQ(project.summary(), summary);
        EXPECT_EQ(project.edits(), edits);
        EXPECT_EQ(project.timeline().edits(), expected.edits());
        EXPECT_EQ(project.timeline().segments(), expected.segments());
        EXPECT_EQ(project.timeline().duration(), expected.duration());

        // Replacing the decisions leaves the working timeline as it was.
        EditDecisions other = edits;
        other.deletions = {TimeRange{0, 5}};
        project.setEdits(other);
        EXPECT_EQ(project.edits(), other);
        EXPECT_EQ(project.timeline().segments(), expected.segments());
    }
}

} // namespace
} // namespace kestio
