#pragma once

#include <KestioApplication/RecordingDraft.h>
#include <KestioDomain/DemoTake.h>
#include <KestioDomain/EditDecisions.h>
#include <KestioDomain/EditTimeline.h>

namespace kestio {

// A recording opened for editing: its library entry, its take, its stored edit decisions
// and the working timeline derived from both when it was made. Only the edit decisions
// may be replaced afterwards, and replacing them leaves the timeline as it was. A plain
// value.
class EditProject
{
public:
    EditProject(RecordingSummary summary, DemoTake take, EditDecisions edits);

    const RecordingSummary &summary() const { return m_summary; }
    const DemoTake &take() const { return m_take; }
    const EditDecisions &edits() const { return m_edits; }
    void setEdits(EditDecisions edits) { m_edits = std::move(edits); }
    const EditTimeline &timeline() const { return m_timeline; }

private:
    RecordingSummary m_summary;
    DemoTake m_take;
    EditDecisions m_edits;
    EditTimeline m_timeline;
};

} // namespace kestio
