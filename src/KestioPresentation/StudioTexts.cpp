#include <KestioPresentation/AppLanguage.h>
#include <KestioPresentation/StudioTexts.h>

#include <array>

namespace kestio {

namespace {

constexpr std::array kKeys = {
    // Titles, prompts and source names.
    QT_TRANSLATE_NOOP("Kestio", "剪辑工作台"),
    QT_TRANSLATE_NOOP("Kestio", "录制 · %@"),
    QT_TRANSLATE_NOOP("Kestio", "显示器 %@"),
    QT_TRANSLATE_NOOP("Kestio", "窗口"),
    QT_TRANSLATE_NOOP("Kestio", "应用"),
    QT_TRANSLATE_NOOP("Kestio", "整屏"),
    QT_TRANSLATE_NOOP("Kestio", "选择录制窗口"),
    QT_TRANSLATE_NOOP("Kestio", "选择录制应用"),
    QT_TRANSLATE_NOOP("Kestio", "选择显示器"),
    QT_TRANSLATE_NOOP("Kestio", "导入"),
    QT_TRANSLATE_NOOP("Kestio", "使用图片"),
    QT_TRANSLATE_NOOP("Kestio", "使用音乐"),
    // Notices.
    QT_TRANSLATE_NOOP("Kestio", "剪辑进度未能保存到本地。请检查可用磁盘空间。"),
    QT_TRANSLATE_NOOP("Kestio", "录制意外中断，已保留此前录到的画面。"),
    QT_TRANSLATE_NOOP("Kestio", "当前录制状态无法执行此操作。"),
    QT_TRANSLATE_NOOP("Kestio", "当前素材无法编码成 MP4。"),
    QT_TRANSLATE_NOOP("Kestio", "无法导出 GIF 动图。"),
    QT_TRANSLATE_NOOP("Kestio", "导出的视频文件不完整。请重新导出。"),
    QT_TRANSLATE_NOOP("Kestio", "请将成片另存为新文件，以保留原始录屏。"),
    // The quit questions.
    QT_TRANSLATE_NOOP("Kestio", "剪辑尚未保存，仍要退出吗？"),
    QT_TRANSLATE_NOOP("Kestio", "不保存并退出"),
    QT_TRANSLATE_NOOP("Kestio", "取消导出并退出？"),
    QT_TRANSLATE_NOOP("Kestio", "结束录制并退出？"),
    QT_TRANSLATE_NOOP("Kestio", "已录的画面会保存到本地。"),
    QT_TRANSLATE_NOOP("Kestio", "继续使用 Kestio"),
    QT_TRANSLATE_NOOP("Kestio", "退出"),
    // Failures of the recording library shown as notices.
    QT_TRANSLATE_NOOP("Kestio", "没有找到这条录制。"),
    QT_TRANSLATE_NOOP("Kestio", "这条录制由更新版本的 Kestio 保存，请升级应用后再打开。"),
    QT_TRANSLATE_NOOP("Kestio", "这条录制的素材文件缺失或无法读取，无法打开。"),
    QT_TRANSLATE_NOOP("Kestio", "这条录制使用的背景图片文件缺失。"),
    QT_TRANSLATE_NOOP("Kestio", "无法读取这段视频，或它没有画面。"),
};

} // namespace

std::span<const char *const> studioTextKeys()
{
    return kKeys;
}

} // namespace kestio
