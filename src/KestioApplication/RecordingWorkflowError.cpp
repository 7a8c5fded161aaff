#include <KestioApplication/RecordingWorkflowError.h>

namespace kestio {

const char *RecordingWorkflowErrorTexts::text(RecordingWorkflowErrorCase kind)
{
    switch (kind) {
    case RecordingWorkflowErrorCase::Unavailable:
        return "当前录制状态无法执行此操作。";
    }
    return "";
}

} // namespace kestio
