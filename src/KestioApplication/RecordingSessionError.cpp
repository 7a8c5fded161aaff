#include <KestioApplication/RecordingSessionError.h>

namespace kestio {

const char *RecordingSessionErrorTexts::text(RecordingSessionErrorCase kind)
{
    switch (kind) {
    case RecordingSessionErrorCase::Busy:
        return "另一条录制正在进行。";
    case RecordingSessionErrorCase::Conflict:
        return "此会话标识已用于另一条录制。";
    case RecordingSessionErrorCase::UnknownSession:
        return "没有找到这个录制会话。";
    case RecordingSessionErrorCase::Unfinished:
        return "此录制会话未能保存，请使用新的会话标识重新录制。";
    case RecordingSessionErrorCase::ProjectBusy:
        return "工作台正在使用此项目，请完成当前操作后重试。";
    }
    return "";
}

} // namespace kestio
