#include <KestioApplication/CaptureFailure.h>

namespace kestio {

const char *CaptureFailureTexts::text(CaptureFailureCase kind)
{
    switch (kind) {
    case CaptureFailureCase::Permission:
        return "请在系统设置中允许 Kestio 录制屏幕，然后重试。";
    case CaptureFailureCase::InvalidScope:
        return "所选来源无法一起录制。请检查显示器和附加应用。";
    case CaptureFailureCase::SourceUnavailable:
        return "录制来源已关闭、移出显示器或无法验证。请重新选择。";
    case CaptureFailureCase::Empty:
        return "没有收到可用的视频帧。";
    case CaptureFailureCase::Busy:
        return "录制状态已改变，请重试。";
    case CaptureFailureCase::Encoding:
        return "无法写入录制文件。请检查可用磁盘空间。";
    }
    return "";
}

} // namespace kestio
