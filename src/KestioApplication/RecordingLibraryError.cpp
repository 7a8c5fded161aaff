#include <KestioApplication/RecordingLibraryError.h>

namespace kestio {

const char *RecordingLibraryErrorTexts::text(RecordingLibraryErrorCase kind)
{
    switch (kind) {
    case RecordingLibraryErrorCase::Unavailable:
        return "没有找到这条录制。";
    case RecordingLibraryErrorCase::UnsupportedVersion:
        return "这条录制由更新版本的 Kestio 保存，请升级应用后再打开。";
    case RecordingLibraryErrorCase::MissingFootage:
        return "这条录制的素材文件缺失或无法读取，无法打开。";
    case RecordingLibraryErrorCase::MissingAsset:
        return "这条录制使用的背景图片文件缺失。";
    case RecordingLibraryErrorCase::CannotSave:
        return "剪辑进度未能保存到本地。请检查可用磁盘空间。";
    case RecordingLibraryErrorCase::UnplayableFootage:
        return "无法读取这段视频，或它没有画面。";
    }
    return "";
}

} // namespace kestio
