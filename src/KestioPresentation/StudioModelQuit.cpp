#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioModel.h>

#include <QPointer>
#include <QTimer>

namespace kestio {

QuitReply StudioModel::prepareToQuit(QuitOrigin origin)
{
    const QPointer<StudioModel> self(this);
    const QString keepUsing = lookUp(QT_TRANSLATE_NOOP("Kestio", "继续使用 Kestio"));

    if (m_stage == Stage::Editing) {
        if (m_saveFailed) {
            persist();
        }
        Q_EMIT editorDraftsDue();
        commitPendingRotationDraft();
        if (m_saveFailed) {
            const StudioAlert unsaved{
                lookUp(QT_TRANSLATE_NOOP("Kestio", "剪辑尚未保存，仍要退出吗？")),
                QString(),
                {keepUsing, lookUp(QT_TRANSLATE_NOOP("Kestio", "不保存并退出"))}};
            if (!goesOn(unsaved, origin)) {
                return QuitReply::Cancel;
            }
            if (!self) {
                return QuitReply::Now;
            }
        }
    }

    // Each alert runs a nested loop: every test after one reads the state as it is now.
    if (!m_quitting) {
        const QString quit = lookUp(QT_TRANSLATE_NOOP("Kestio", "退出"));
        if (m_exporting) {
            const StudioAlert exportRunning{lookUp(QT_TRANSLATE_NOOP("Kestio", "取消导出并退出？")),
                                            QString(),
                                            {keepUsing, quit}};
            if (!goesOn(exportRunning, origin)) {
                if (self) {
                    reopenStudioLater();
                }
                return QuitReply::Cancel;
            }
            if (!self) {
                return QuitReply::Now;
            }
        }
        const bool agentRecording =
            m_externalSession && m_externalSession->state == RecordingSessionState::Ready;
        if (!m_quitting && (m_stage == Stage::Recording || agentRecording)) {
            const StudioAlert recordingRunning{
                lookUp(QT_TRANSLATE_NOOP("Kestio", "结束录制并退出？")),
                lookUp(QT_TRANSLATE_NOOP("Kestio", "已录的画面会保存到本地。")),
                {keepUsing, quit}};
            if (!goesOn(recordingRunning, origin)) {
                if (self) {
                    reopenStudioLater();
                }
                return QuitReply::Cancel;
            }
            if (!self) {
                return QuitReply::Now;
            }
        }
    }

    m_quitting = true;

    if (m_exporting) {
        // The export ends through its own path, which resets and finishes the quit.
        m_exportTask.requestStop();
    }

    if (m_externalSession) {
        const std::shared_ptr<RecordingWorkflow> recording = m_recording;
        const RecordingID id = m_externalSession->id;
        // Saved by the workflow; its end arrives through the session-changed callback.
        spawnTask([recording, id]() -> QCoro::Task<void> {
            try {
                co_await recording->stopSession(id);
            } catch (...) {
                // The process still ends once the workflow reports the session over.
            }
        });
        return QuitReply::Later;
    }
    if (m_exporting || m_stage == Stage::Starting || m_stage == Stage::Stopping) {
        return QuitReply::Later;
    }
    if (m_stage == Stage::Recording) {
        spawnTask([self]() -> QCoro::Task<void> {
            if (self) {
                co_await self->stop();
            }
        });
        return QuitReply::Later;
    }
    reset(Stage::Setup);
    return QuitReply::Now;
}

bool StudioModel::goesOn(const StudioAlert &alert, QuitOrigin origin)
{
    if (!isInteractive(origin)) {
        return true;
    }
    // The first button, Escape and closing all keep the studio running.
    return m_shell->runAlert(alert) == 1;
}

void StudioModel::reopenStudioLater()
{
    QTimer::singleShot(0, this, [this] { reopenStudio(); });
}

} // namespace kestio
