#include <KestioApplication/RecordingLibrary.h>

namespace kestio {

QCoro::Task<std::optional<ThumbnailImage>> RecordingLibrary::thumbnail(RecordingSummary,
                                                                       std::stop_token)
{
    co_return std::nullopt;
}

QCoro::Task<EditProject> RecordingLibrary::snapshot(RecordingID id)
{
    co_return co_await project(id);
}

} // namespace kestio
