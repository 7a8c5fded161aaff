#include "KestioRendering/MovieError.h"

namespace kestio {

const char *MovieErrorTexts::text(MovieErrorKind kind)
{
    switch (kind) {
    case MovieErrorKind::NoVideo:
        return "录屏没有可播放的视频轨道。";
    case MovieErrorKind::Empty:
        return "请至少保留一段画面再导出。";
    case MovieErrorKind::CannotExport:
        return "当前素材无法编码成 MP4。";
    case MovieErrorKind::CannotExportGif:
        return "无法导出 GIF 动图。";
    case MovieErrorKind::InvalidFile:
        return "导出的视频文件不完整。请重新导出。";
    case MovieErrorKind::SourceDestination:
        return "请将成片另存为新文件，以保留原始录屏。";
    case MovieErrorKind::UnplayableAudio:
        return "背景音乐无法播放。";
    case MovieErrorKind::CannotSoundtrack:
        return "无法生成成片音效。请检查可用磁盘空间。";
    }
    return "";
}

} // namespace kestio
