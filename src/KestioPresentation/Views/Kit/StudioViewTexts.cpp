#include <KestioViews/StudioViewTexts.h>

#include <QtGlobal>

namespace kestio {

namespace {

const char *const kViewTextKeys[] = {
    // The appearance options.
    QT_TRANSLATE_NOOP("Kestio", "跟随系统"),
    QT_TRANSLATE_NOOP("Kestio", "浅色"),
    QT_TRANSLATE_NOOP("Kestio", "深色"),
    // The music library sheet.
    QT_TRANSLATE_NOOP("Kestio", "背景音乐库"),
    QT_TRANSLATE_NOOP("Kestio", "导入"),
    QT_TRANSLATE_NOOP("Kestio", "关闭音乐库"),
    QT_TRANSLATE_NOOP("Kestio", "搜索音乐"),
    QT_TRANSLATE_NOOP("Kestio", "正在读取音乐库"),
    QT_TRANSLATE_NOOP("Kestio", "重试"),
    QT_TRANSLATE_NOOP("Kestio", "未找到匹配项"),
    QT_TRANSLATE_NOOP("Kestio", "清除搜索"),
    QT_TRANSLATE_NOOP("Kestio", "音乐库是空的"),
    QT_TRANSLATE_NOOP("Kestio", "导入音频后，可以在剪辑时选用。"),
    QT_TRANSLATE_NOOP("Kestio", "导入音乐"),
    QT_TRANSLATE_NOOP("Kestio", "试听"),
    QT_TRANSLATE_NOOP("Kestio", "停止"),
    QT_TRANSLATE_NOOP("Kestio", "用到当前录制"),
    QT_TRANSLATE_NOOP("Kestio", "重命名"),
    QT_TRANSLATE_NOOP("Kestio", "移除"),
    QT_TRANSLATE_NOOP("Kestio", "名称"),
    QT_TRANSLATE_NOOP("Kestio", "保存"),
    QT_TRANSLATE_NOOP("Kestio", "取消"),
    QT_TRANSLATE_NOOP("Kestio", "从音乐库移除？"),
    QT_TRANSLATE_NOOP("Kestio", "已用在录制里的音乐会保留。"),
    QT_TRANSLATE_NOOP("Kestio", "当前录制状态无法执行此操作。"),
    // The music library's failures, shown by the sheet (lupdate does not read the library).
    QT_TRANSLATE_NOOP("Kestio", "这段音频无法播放或没有声音。"),
    QT_TRANSLATE_NOOP("Kestio", "曲目名称不能为空，也不能包含路径。"),
    QT_TRANSLATE_NOOP("Kestio", "这首曲目不是普通文件，无法重命名。"),
    QT_TRANSLATE_NOOP("Kestio", "没有找到这首曲目。"),
    // The library screen, its cards and dialogs, the launch panel, the editor's back button.
    QT_TRANSLATE_NOOP("Kestio", "项目墙"),
    QT_TRANSLATE_NOOP("Kestio", "设置"),
    QT_TRANSLATE_NOOP("Kestio", "导入视频"),
    QT_TRANSLATE_NOOP("Kestio", "我的录屏"),
    QT_TRANSLATE_NOOP("Kestio", "新录制"),
    QT_TRANSLATE_NOOP("Kestio", "无法读取历史录屏"),
    QT_TRANSLATE_NOOP("Kestio", "录屏操作"),
    QT_TRANSLATE_NOOP("Kestio", "录制 · %@"),
    QT_TRANSLATE_NOOP("Kestio", "删除"),
    QT_TRANSLATE_NOOP("Kestio", "删除这条录制？"),
    QT_TRANSLATE_NOOP("Kestio", "录制会移到废纸篓，仍可找回。"),
    QT_TRANSLATE_NOOP("Kestio", "返回资料库"),
    QT_TRANSLATE_NOOP("Kestio", "跳过 Kestio 启动动画"),
    // The editor's timeline: its header, lanes and footer (its range and factor formats
    // read the same in English and are left out).
    QT_TRANSLATE_NOOP("Kestio", "在播放头拆分"),
    QT_TRANSLATE_NOOP("Kestio", "删除所选"),
    QT_TRANSLATE_NOOP("Kestio", "删除所选（%@）"),
    QT_TRANSLATE_NOOP("Kestio", "撤销"),
    QT_TRANSLATE_NOOP("Kestio", "撤销（%@）"),
    QT_TRANSLATE_NOOP("Kestio", "重做"),
    QT_TRANSLATE_NOOP("Kestio", "重做（%@）"),
    QT_TRANSLATE_NOOP("Kestio", "时间线显示比例"),
    QT_TRANSLATE_NOOP("Kestio", "素材"),
    QT_TRANSLATE_NOOP("Kestio", "缩放"),
    QT_TRANSLATE_NOOP("Kestio", "字幕"),
    QT_TRANSLATE_NOOP("Kestio", "时间标尺"),
    QT_TRANSLATE_NOOP("Kestio", "素材轨"),
    QT_TRANSLATE_NOOP("Kestio", "素材片段"),
    QT_TRANSLATE_NOOP("Kestio", "点选素材片段可调速，拖动可选择画面"),
    // The settings window.
    QT_TRANSLATE_NOOP("Kestio", "语言"),
    QT_TRANSLATE_NOOP("Kestio", "外观"),
    QT_TRANSLATE_NOOP("Kestio", "登录时自动启动"),
    QT_TRANSLATE_NOOP("Kestio", "自动更新"),
    QT_TRANSLATE_NOOP("Kestio", "检查更新…"),
    QT_TRANSLATE_NOOP("Kestio", "快捷键"),
    QT_TRANSLATE_NOOP("Kestio", "返回设置"),
    QT_TRANSLATE_NOOP("Kestio", "取消"),
    QT_TRANSLATE_NOOP("Kestio", "无法更改登录项"),
    QT_TRANSLATE_NOOP("Kestio", "打开登录项设置…"),
    QT_TRANSLATE_NOOP("Kestio", "设置"),
    // The shortcut settings page.
    QT_TRANSLATE_NOOP("Kestio", "请按快捷键…"),
    QT_TRANSLATE_NOOP("Kestio", "按 Esc 取消"),
    QT_TRANSLATE_NOOP("Kestio", "此按键不可用，请换一个组合。"),
    QT_TRANSLATE_NOOP("Kestio", "快捷键已被其他操作使用。"),
    QT_TRANSLATE_NOOP("Kestio", "恢复默认快捷键"),
    // The tray icon and its menu.
    QT_TRANSLATE_NOOP("Kestio", "Kestio 正在录制"),
    QT_TRANSLATE_NOOP("Kestio", "结束录制并预览"),
    QT_TRANSLATE_NOOP("Kestio", "正在开始录制"),
    QT_TRANSLATE_NOOP("Kestio", "停止"),
    QT_TRANSLATE_NOOP("Kestio", "正在整理素材"),
    QT_TRANSLATE_NOOP("Kestio", "打开工作台"),
    QT_TRANSLATE_NOOP("Kestio", "新录制"),
    QT_TRANSLATE_NOOP("Kestio", "开始录制"),
    QT_TRANSLATE_NOOP("Kestio", "设置…"),
    QT_TRANSLATE_NOOP("Kestio", "退出 Kestio"),
    // The editor's preview well, transport bar and export panel.
    QT_TRANSLATE_NOOP("Kestio", "正在生成预览"),
    QT_TRANSLATE_NOOP("Kestio", "画面已全部删除，可撤销恢复"),
    QT_TRANSLATE_NOOP("Kestio", "预览暂不可用"),
    QT_TRANSLATE_NOOP("Kestio", "重新生成预览"),
    QT_TRANSLATE_NOOP("Kestio", "成片画面"),
    QT_TRANSLATE_NOOP("Kestio", "到片首"),
    QT_TRANSLATE_NOOP("Kestio", "上一帧"),
    QT_TRANSLATE_NOOP("Kestio", "播放"),
    QT_TRANSLATE_NOOP("Kestio", "暂停"),
    QT_TRANSLATE_NOOP("Kestio", "下一帧"),
    QT_TRANSLATE_NOOP("Kestio", "到片尾"),
    QT_TRANSLATE_NOOP("Kestio", "播放位置"),
    QT_TRANSLATE_NOOP("Kestio", "导出"),
    QT_TRANSLATE_NOOP("Kestio", "GIF（无声循环）"),
    QT_TRANSLATE_NOOP("Kestio", "前 %lld 秒"),
    QT_TRANSLATE_NOOP("Kestio", "格式"),
    QT_TRANSLATE_NOOP("Kestio", "清晰度"),
    QT_TRANSLATE_NOOP("Kestio", "预览时长"),
    QT_TRANSLATE_NOOP("Kestio", "%@，目标分辨率 %@"),
    QT_TRANSLATE_NOOP("Kestio", "原始"),
    QT_TRANSLATE_NOOP("Kestio", "产品演示"),
    QT_TRANSLATE_NOOP("Kestio", "“%@”已存在，要替换它吗？"),
    QT_TRANSLATE_NOOP("Kestio", "替换后，原有文件会被成片覆盖。"),
    QT_TRANSLATE_NOOP("Kestio", "取消"),
    QT_TRANSLATE_NOOP("Kestio", "替换"),
    // The inspector's shared widgets: the number row's stepper, the subtitle editor, the
    // speed picker.
    QT_TRANSLATE_NOOP("Kestio", "增加"),
    QT_TRANSLATE_NOOP("Kestio", "减少"),
    QT_TRANSLATE_NOOP("Kestio", "字幕内容"),
    QT_TRANSLATE_NOOP("Kestio", "播放速率"),
    // The inspector column.
    QT_TRANSLATE_NOOP("Kestio", "检查器"),
    QT_TRANSLATE_NOOP("Kestio", "属性范围"),
    QT_TRANSLATE_NOOP("Kestio", "片段"),
    QT_TRANSLATE_NOOP("Kestio", "全局"),
    QT_TRANSLATE_NOOP("Kestio", "镜头与播放"),
    QT_TRANSLATE_NOOP("Kestio", "背景"),
    QT_TRANSLATE_NOOP("Kestio", "音频"),
    QT_TRANSLATE_NOOP("Kestio", "素材信息"),
    QT_TRANSLATE_NOOP("Kestio", "已展开"),
    QT_TRANSLATE_NOOP("Kestio", "已收起"),
    QT_TRANSLATE_NOOP("Kestio", "默认倍率"),
    QT_TRANSLATE_NOOP("Kestio", "自动聚焦操作"),
    QT_TRANSLATE_NOOP("Kestio", "隐藏浏览器地址栏和标签栏"),
    QT_TRANSLATE_NOOP("Kestio", "原始时长"),
    QT_TRANSLATE_NOOP("Kestio", "已录按键提示"),
    QT_TRANSLATE_NOOP("Kestio", "操作提示"),
};

} // namespace

std::span<const char *const> studioViewTextKeys()
{
    return kViewTextKeys;
}

} // namespace kestio
