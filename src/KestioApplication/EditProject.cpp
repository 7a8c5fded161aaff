#include <KestioApplication/EditProject.h>

namespace kestio {

EditProject::EditProject(RecordingSummary summary, DemoTake take, EditDecisions edits)
    : m_summary(std::move(summary))
    , m_take(std::move(take))
    , m_edits(std::move(edits))
    , m_timeline(m_take, m_edits)
{}

} // namespace kestio
