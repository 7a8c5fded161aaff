#include <KestioViews/StudioViewTexts.h>

#include <QtGlobal>

namespace kestio {

namespace {

const char *const kViewTextKeys[] = {
    // The appearance options.
    QT_TRANSLATE_NOOP("Kestio", "跟随系统"),
    QT_TRANSLATE_NOOP("Kestio", "浅色"),
    QT_TRANSLATE_NOOP("Kestio", "深色"),
    // The library screen, its cards and dialogs, the launch panel, the editor's back button.
    QT_TRANSLATE_NOOP("Kestio", "项目墙"),
    QT_TRANSLATE_NOOP("Kestio", "设置"),
    QT_TRANSLATE_NOOP("Kestio", "导入视频"),
    QT_TRANSLATE_NOOP("Kestio", "背景音乐库"),
    QT_TRANSLATE_NOOP("Kestio", "我的录屏"),
    QT_TRANSLATE_NOOP("Kestio", "新录制"),
    QT_TRANSLATE_NOOP("Kestio", "无法读取历史录屏"),
    QT_TRANSLATE_NOOP("Kestio", "重试"),
    QT_TRANSLATE_NOOP("Kestio", "录屏操作"),
    QT_TRANSLATE_NOOP("Kestio", "录制 · %@"),
    QT_TRANSLATE_NOOP("Kestio", "重命名"),
    QT_TRANSLATE_NOOP("Kestio", "删除"),
    QT_TRANSLATE_NOOP("Kestio", "名称"),
    QT_TRANSLATE_NOOP("Kestio", "保存"),
    QT_TRANSLATE_NOOP("Kestio", "取消"),
    QT_TRANSLATE_NOOP("Kestio", "删除这条录制？"),
    QT_TRANSLATE_NOOP("Kestio", "录制会移到废纸篓，仍可找回。"),
    QT_TRANSLATE_NOOP("Kestio", "返回资料库"),
    QT_TRANSLATE_NOOP("Kestio", "跳过 Kestio 启动动画"),
};

} // namespace

std::span<const char *const> studioViewTextKeys()
{
    return kViewTextKeys;
}

} // namespace kestio
