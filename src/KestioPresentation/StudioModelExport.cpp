#include "FailureText.h"

#include <KestioPresentation/StudioModel.h>

#include <QPointer>

namespace kestio {

bool StudioModel::readyForExport() const
{
    return !m_importingBackground && !m_musicImportID && !m_exporting;
}

bool StudioModel::canRequestExport() const
{
    if (m_waitingForExport || !readyForExport()) {
        return false;
    }
    if (m_rendering) {
        return m_draftRevision == m_revision;
    }
    return m_movie.has_value();
}

void StudioModel::exportMovie(ChooseExport choose)
{
    if (!canRequestExport()) {
        return;
    }
    Q_EMIT editorDraftsDue();
    if (m_rotationDraft) {
        commitRotationDraft(m_rotationDraft->id, true);
    }
    if (!m_rendering) {
        presentExport(choose);
        return;
    }
    publish(m_waitingForExport, true, &StudioModel::waitingForExportChanged);
    const QPointer<StudioModel> self(this);
    spawnTask([self, awaited = m_revision, render = m_renderTask, choose = std::move(choose)]()
                  -> QCoro::Task<void> {
        if (self) {
            co_await self->awaitRenderForExport(awaited, render, choose);
        }
    });
}

QCoro::Task<void>
StudioModel::awaitRenderForExport(Uuid awaited, SharedTask<void> render, ChooseExport choose)
{
    const QPointer<StudioModel> self(this);
    if (render.isValid()) {
        try {
            co_await render;
        } catch (...) {
            // The render's own failure is its notice; here only its end counts.
        }
    }
    if (!self || m_revision != awaited) {
        co_return;
    }
    publish(m_waitingForExport, false, &StudioModel::waitingForExportChanged);
    if (!m_rotationDraft) {
        presentExport(choose);
    }
}

void StudioModel::presentExport(const ChooseExport &choose)
{
    if (!m_movie || !readyForExport() || m_rendering) {
        return;
    }
    pausePlayback();
    const MoviePreview shown = *m_movie;
    const QPointer<StudioModel> self(this);
    std::optional<MovieExportDestination> destination = choose(shown.videoSize);
    // The panel's nested loop serves agent requests: another recording may be open now, or
    // this one may be rendering again. Only the movie the panel was shown for is exported.
    if (!self || !destination) {
        return;
    }
    if (!m_movie || m_movie->item != shown.item || m_rendering || !readyForExport()) {
        return;
    }
    publish(m_exporting, true, &StudioModel::exportingChanged);
    setNotice(std::nullopt);
    m_exportTask = spawnTask([self, shown, destination = std::move(*destination)](
                                 std::stop_token stop) -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            co_await shown.exportMovie(destination, stop);
        } catch (...) {
            failure = std::current_exception();
        }
        if (self && !stop.stop_requested()) {
            if (failure) {
                self->setNotice(failureText(failure));
            } else {
                self->publish(self->m_outputFile, destination.url, &StudioModel::outputFileChanged);
            }
        }
    });
    // A task stopped before it started never runs its body, so the end of every export,
    // however it went, is handled by a waiter of its own.
    spawnTask([self, task = m_exportTask]() -> QCoro::Task<void> {
        try {
            co_await task;
        } catch (...) {
        }
        if (!self) {
            co_return;
        }
        self->publish(self->m_exporting, false, &StudioModel::exportingChanged);
        if (self->m_quitting) {
            self->reset(Stage::Setup);
            self->finishQuitIfNeeded();
        }
    });
}

void StudioModel::cancelExport()
{
    m_exportTask.requestStop();
}

} // namespace kestio
