#pragma once

#include <KestioCapture/NativeInteractionRecorder.h>
#include <KestioCapture/ScreenCaptureSources.h>

#include <memory>

// The interaction recorder as a screen recording drives it: starts and stops the X11
// recorder, resolves the missing carets of a copy of its evidence on the thread pool and
// moves the evidence into the take. Main thread; owns the recorder.
namespace kestio {

class NativeInteractionCapture final : public InteractionCapture
{
public:
    NativeInteractionCapture(InteractionScope scope, bool showKeys);

    static std::unique_ptr<InteractionCapture> make(const CaptureSelection &selection,
                                                    bool showKeys);

    void start() override;
    void removeListeners() override;
    QCoro::Task<void>
    resolveCarets(std::filesystem::path movie,
                  double duration,
                  std::function<std::optional<double>(double)> sourceSeconds) override;
    void append(DemoTake &take,
                const std::function<std::optional<double>(double)> &sourceSeconds) override;
    void clearEvidence() override;

    RecordedInteractions &evidence() { return m_recorder.evidence(); }

private:
    NativeInteractionRecorder m_recorder;
};

} // namespace kestio
