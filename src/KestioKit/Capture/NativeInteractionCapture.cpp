#include <KestioApplication/OffMainThread.h>
#include <KestioCapture/NativeInteractionCapture.h>

namespace kestio {

NativeInteractionCapture::NativeInteractionCapture(InteractionScope scope, bool showKeys)
    : m_recorder(std::move(scope), showKeys)
{}

std::unique_ptr<InteractionCapture>
NativeInteractionCapture::make(const CaptureSelection &selection, bool showKeys)
{
    return std::make_unique<NativeInteractionCapture>(selection.interactionScope, showKeys);
}

void NativeInteractionCapture::start()
{
    m_recorder.start();
}

void NativeInteractionCapture::removeListeners()
{
    m_recorder.remove();
}

QCoro::Task<void>
NativeInteractionCapture::resolveCarets(std::filesystem::path movie,
                                        double duration,
                                        std::function<std::optional<double>(double)> sourceSeconds)
{
    // The listeners are gone by now, so nothing changes the evidence while the copy works.
    // The work is a named local: GCC 12 mishandles lambdas made inside a co_await.
    auto work = [copy = m_recorder.evidence(),
                 movie = std::move(movie),
                 duration,
                 sourceSeconds = std::move(sourceSeconds)]() mutable {
        copy.resolveCarets(movie, duration, sourceSeconds);
        return std::move(copy);
    };
    RecordedInteractions resolved = co_await onThreadPool(std::move(work));
    m_recorder.evidence() = std::move(resolved);
}

void NativeInteractionCapture::append(
    DemoTake &take,
    const std::function<std::optional<double>(double)> &sourceSeconds)
{
    m_recorder.evidence().append(take, sourceSeconds);
}

void NativeInteractionCapture::clearEvidence()
{
    m_recorder.evidence() = {};
}

} // namespace kestio
