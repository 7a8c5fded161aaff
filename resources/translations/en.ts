<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>Kestio</name>
    <message>
        <source>无法导出 GIF 动图。</source>
        <translation>The GIF could not be exported.</translation>
    </message>
    <message>
        <source>已录的画面会保存到本地。</source>
        <translation>The footage recorded so far will be saved.</translation>
    </message>
    <message>
        <source>不保存并退出</source>
        <translation>Quit Without Saving</translation>
    </message>
    <message>
        <source>录制意外中断，已保留此前录到的画面。</source>
        <translation>The recording was interrupted. The footage recorded until then was kept.</translation>
    </message>
    <message>
        <source>当前录制状态无法执行此操作。</source>
        <translation>This can&apos;t be done in the current recording state.</translation>
    </message>
    <message>
        <source>无法读取这段视频，或它没有画面。</source>
        <translation>This video cannot be read, or it has no picture.</translation>
    </message>
    <message>
        <source>结束录制并退出？</source>
        <translation>Stop recording and quit?</translation>
    </message>
    <message>
        <source>当前素材无法编码成 MP4。</source>
        <translation>This footage can&apos;t be encoded as MP4.</translation>
    </message>
    <message>
        <source>这条录制的素材文件缺失或无法读取，无法打开。</source>
        <translation>This recording&apos;s footage is missing or unreadable, so it cannot be opened.</translation>
    </message>
    <message>
        <source>剪辑进度未能保存到本地。请检查可用磁盘空间。</source>
        <translation>Your edits could not be saved. Check the available disk space.</translation>
    </message>
    <message>
        <source>录制 · %@</source>
        <translation>Recording · %@</translation>
    </message>
    <message>
        <source>显示器 %@</source>
        <translation>Display %@</translation>
    </message>
    <message>
        <source>剪辑尚未保存，仍要退出吗？</source>
        <translation>Your edits have not been saved. Quit anyway?</translation>
    </message>
    <message>
        <source>导出的视频文件不完整。请重新导出。</source>
        <translation>The exported video file is incomplete. Please export again.</translation>
    </message>
    <message>
        <source>没有找到这条录制。</source>
        <translation>This recording could not be found.</translation>
    </message>
    <message>
        <source>这条录制由更新版本的 Kestio 保存，请升级应用后再打开。</source>
        <translation>This recording was saved by a newer version of Kestio. Update Kestio to open it.</translation>
    </message>
    <message>
        <source>使用图片</source>
        <translation>Use Image</translation>
    </message>
    <message>
        <source>使用音乐</source>
        <translation>Use Music</translation>
    </message>
    <message>
        <source>剪辑工作台</source>
        <translation>Editing Workbench</translation>
    </message>
    <message>
        <source>继续使用 Kestio</source>
        <translation>Keep Using Kestio</translation>
    </message>
    <message>
        <source>选择显示器</source>
        <translation>Choose a Display</translation>
    </message>
    <message>
        <source>请将成片另存为新文件，以保留原始录屏。</source>
        <translation>Save the finished video as a new file to keep the original recording.</translation>
    </message>
    <message>
        <source>选择录制窗口</source>
        <translation>Choose a Window</translation>
    </message>
    <message>
        <source>选择录制应用</source>
        <translation>Choose an Application</translation>
    </message>
    <message>
        <source>整屏</source>
        <translation>Entire Screen</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Application</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>窗口</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>这条录制使用的背景图片文件缺失。</source>
        <translation>The background image this recording uses is missing.</translation>
    </message>
    <message>
        <source>取消导出并退出？</source>
        <translation>Cancel the export and quit?</translation>
    </message>
    <message>
        <source>无法打开该文件，因为它的格式不正确。</source>
        <translation>The file couldn’t be opened because it isn’t in the correct format.</translation>
    </message>
    <message>
        <source>未能存储该文件。</source>
        <translation>The file couldn’t be saved.</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>Follow System</translation>
    </message>
    <message>
        <source>浅色</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>深色</source>
        <translation>Dark</translation>
    </message>
    <message>
        <source>关于 Kestio</source>
        <translation>About Kestio</translation>
    </message>
    <message>
        <source>检查更新…</source>
        <translation>Check for Updates…</translation>
    </message>
    <message>
        <source>自动更新</source>
        <translation>Update Automatically</translation>
    </message>
    <message>
        <source>设置…</source>
        <translation>Settings…</translation>
    </message>
    <message>
        <source>退出 Kestio</source>
        <translation>Quit Kestio</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>重做</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>剪切</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>粘贴</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>Select All</translation>
    </message>
    <message>
        <source>最小化</source>
        <translation>Minimize</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>关闭</source>
        <comment>sound off</comment>
        <translation>Off</translation>
    </message>
    <message>
        <source>版本 %@</source>
        <translation>Version %@</translation>
    </message>
    <message>
        <source>关闭提示</source>
        <translation>Dismiss Notice</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>录制库</source>
        <translation>Recordings</translation>
    </message>
    <message>
        <source>录制设置</source>
        <translation>Recording Setup</translation>
    </message>
    <message>
        <source>背景音乐库</source>
        <translation>Music Library</translation>
    </message>
    <message>
        <source>更新地址必须使用 HTTPS。</source>
        <translation>The update address must use HTTPS.</translation>
    </message>
    <message>
        <source>无法连接更新服务器。</source>
        <translation>The update server could not be reached.</translation>
    </message>
    <message>
        <source>更新信息的签名无效。</source>
        <translation>The update information is not correctly signed.</translation>
    </message>
    <message>
        <source>更新信息无法读取。</source>
        <translation>The update information could not be read.</translation>
    </message>
    <message>
        <source>下载的更新包未通过验证。</source>
        <translation>The downloaded update did not pass verification.</translation>
    </message>
    <message>
        <source>无法保存下载的更新包。</source>
        <translation>The downloaded update could not be saved.</translation>
    </message>
    <message>
        <source>Kestio %@ 已推出。</source>
        <translation>Kestio %@ is available.</translation>
    </message>
    <message>
        <source>更新包已下载到 %@。</source>
        <translation>The update was downloaded to %@.</translation>
    </message>
    <message>
        <source>打开网页</source>
        <translation>Open Page</translation>
    </message>
    <message>
        <source>Kestio 已是最新版本。</source>
        <translation>Kestio is up to date.</translation>
    </message>
    <message>
        <source>无法检查更新。</source>
        <translation>Updates could not be checked.</translation>
    </message>
    <message>
        <source>关闭音乐库</source>
        <translation>Close Music Library</translation>
    </message>
    <message>
        <source>搜索音乐</source>
        <translation>Search Music</translation>
    </message>
    <message>
        <source>正在读取音乐库</source>
        <translation>Loading Music Library</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>未找到匹配项</source>
        <translation>No Matches</translation>
    </message>
    <message>
        <source>清除搜索</source>
        <translation>Clear Search</translation>
    </message>
    <message>
        <source>音乐库是空的</source>
        <translation>The Music Library Is Empty</translation>
    </message>
    <message>
        <source>导入音频后，可以在剪辑时选用。</source>
        <translation>Import audio to use it while editing.</translation>
    </message>
    <message>
        <source>导入音乐</source>
        <translation>Import Music</translation>
    </message>
    <message>
        <source>试听</source>
        <translation>Listen</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>用到当前录制</source>
        <translation>Use in This Recording</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>移除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>从音乐库移除？</source>
        <translation>Remove from the Music Library?</translation>
    </message>
    <message>
        <source>已用在录制里的音乐会保留。</source>
        <translation>Music already used in recordings is kept.</translation>
    </message>
    <message>
        <source>这段音频无法播放或没有声音。</source>
        <translation>This audio can&apos;t be played or has no sound.</translation>
    </message>
    <message>
        <source>曲目名称不能为空，也不能包含路径。</source>
        <translation>A track name can&apos;t be empty or contain a path.</translation>
    </message>
    <message>
        <source>这首曲目不是普通文件，无法重命名。</source>
        <translation>This track isn&apos;t a regular file and can&apos;t be renamed.</translation>
    </message>
    <message>
        <source>没有找到这首曲目。</source>
        <translation>The track could not be found.</translation>
    </message>
    <message>
        <source>录制来源</source>
        <translation>Recording Source</translation>
    </message>
    <message>
        <source>录制范围</source>
        <translation>Capture</translation>
    </message>
    <message>
        <source>显示器</source>
        <translation>Display</translation>
    </message>
    <message>
        <source>所选显示器上的桌面和应用都会入镜。</source>
        <translation>The desktop and every app on the chosen display are recorded.</translation>
    </message>
    <message>
        <source>选择窗口</source>
        <translation>Choose a Window</translation>
    </message>
    <message>
        <source>搜索窗口或应用</source>
        <translation>Search windows or apps</translation>
    </message>
    <message>
        <source>录制应用</source>
        <translation>App</translation>
    </message>
    <message>
        <source>选择应用</source>
        <translation>Choose an App</translation>
    </message>
    <message>
        <source>搜索应用</source>
        <translation>Search apps</translation>
    </message>
    <message>
        <source>附加应用</source>
        <translation>Also Record</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>刷新录制来源</source>
        <translation>Refresh Sources</translation>
    </message>
    <message>
        <source>读取录制来源</source>
        <translation>Load Sources</translation>
    </message>
    <message>
        <source>操作提示</source>
        <translation>Action Hints</translation>
    </message>
    <message>
        <source>记录按键提示</source>
        <translation>Record Key Captions</translation>
    </message>
    <message>
        <source>开启后，可在成片中显示录制范围内的字母、数字和快捷键。</source>
        <translation>When on, the finished video can show the letters, digits and shortcuts typed in the recorded area.</translation>
    </message>
    <message>
        <source>操作聚焦权限</source>
        <translation>Focus Permissions</translation>
    </message>
    <message>
        <source>输入监控可识别连续打字，按键提示可单独关闭。</source>
        <translation>Input monitoring recognizes continuous typing; key captions can be turned off separately.</translation>
    </message>
    <message>
        <source>授权输入监控</source>
        <translation>Allow Input Monitoring</translation>
    </message>
    <message>
        <source>辅助功能可识别按键焦点和选区，也可在剪辑时隐藏浏览器地址栏和标签栏。</source>
        <translation>Accessibility recognizes the keyboard focus and selections, and lets the editor hide a browser's address and tab bars. Apps started before it was turned on may show their text only after they restart.</translation>
    </message>
    <message>
        <source>授权辅助功能</source>
        <translation>Turn On Accessibility</translation>
    </message>
    <message>
        <source>显示按键需要系统允许观察输入和确认焦点。可在上方展开权限设置。</source>
        <translation>Showing keys needs the system to allow observing input and reading the focus. Open the permissions above.</translation>
    </message>
    <message>
        <source>录制工作台</source>
        <translation>Recording Workspace</translation>
    </message>
    <message>
        <source>返回资料库</source>
        <translation>Back to Library</translation>
    </message>
    <message>
        <source>录制画面</source>
        <translation>Recording Area</translation>
    </message>
    <message>
        <source>预览范围</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>演示完成后，从菜单栏的 Kestio 结束录制</source>
        <translation>When the demo is done, stop the recording from the Kestio tray icon or window</translation>
    </message>
    <message>
        <source>正在开始录制</source>
        <translation>Starting the recording</translation>
    </message>
    <message>
        <source>正在整理素材</source>
        <translation>Preparing the footage</translation>
    </message>
    <message>
        <source>选择来源即可预览录制范围</source>
        <translation>Choose a source to preview what will be recorded</translation>
    </message>
    <message>
        <source>开始录制</source>
        <translation>Start Recording</translation>
    </message>
    <message>
        <source>结束并预览</source>
        <translation>Stop and Preview</translation>
    </message>
    <message>
        <source>跳过 Kestio 启动动画</source>
        <translation>Skip the Kestio launch animation</translation>
    </message>
    <message>
        <source>项目墙</source>
        <translation>Projects</translation>
    </message>
    <message>
        <source>导入视频</source>
        <translation>Import Video</translation>
    </message>
    <message>
        <source>我的录屏</source>
        <translation>My Recordings</translation>
    </message>
    <message>
        <source>新录制</source>
        <translation>New Recording</translation>
    </message>
    <message>
        <source>无法读取历史录屏</source>
        <translation>Can’t Read Past Recordings</translation>
    </message>
    <message>
        <source>录屏操作</source>
        <translation>Recording Actions</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>删除这条录制？</source>
        <translation>Delete this recording?</translation>
    </message>
    <message>
        <source>录制会移到废纸篓，仍可找回。</source>
        <translation>The recording moves to the Trash, where you can still get it back.</translation>
    </message>
    <message>
        <source>播放或暂停</source>
        <translation>Play or Pause</translation>
    </message>
    <message>
        <source>上一帧</source>
        <translation>Previous Frame</translation>
    </message>
    <message>
        <source>下一帧</source>
        <translation>Next Frame</translation>
    </message>
    <message>
        <source>全选素材</source>
        <translation>Select All Footage</translation>
    </message>
    <message>
        <source>删除选区</source>
        <translation>Delete Selection</translation>
    </message>
    <message>
        <source>空格</source>
        <translation>Space</translation>
    </message>
    <message>
        <source>正在导出</source>
        <translation>Exporting</translation>
    </message>
    <message>
        <source>正在读取背景音乐</source>
        <translation>Reading Background Music</translation>
    </message>
    <message>
        <source>正在生成预览</source>
        <translation>Generating Preview</translation>
    </message>
    <message>
        <source>在 Finder 中显示成片</source>
        <translation>Show Movie in File Manager</translation>
    </message>
    <message>
        <source>收起检查器</source>
        <translation>Hide Inspector</translation>
    </message>
    <message>
        <source>展开检查器</source>
        <translation>Show Inspector</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>取消导出</source>
        <translation>Cancel Export</translation>
    </message>
    <message>
        <source>在预览中点选固定中心</source>
        <translation>Click in the preview to fix the center</translation>
    </message>
    <message>
        <source>取消（Esc）</source>
        <translation>Cancel (Esc)</translation>
    </message>
    <message>
        <source>在播放头拆分</source>
        <translation>Split at Playhead</translation>
    </message>
    <message>
        <source>删除所选</source>
        <translation>Delete Selection</translation>
    </message>
    <message>
        <source>删除所选（%@）</source>
        <translation>Delete Selection (%@)</translation>
    </message>
    <message>
        <source>撤销（%@）</source>
        <translation>Undo (%@)</translation>
    </message>
    <message>
        <source>重做（%@）</source>
        <translation>Redo (%@)</translation>
    </message>
    <message>
        <source>时间线显示比例</source>
        <translation>Timeline Scale</translation>
    </message>
    <message>
        <source>素材</source>
        <translation>Footage</translation>
    </message>
    <message>
        <source>缩放</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>字幕</source>
        <translation>Subtitles</translation>
    </message>
    <message>
        <source>时间标尺</source>
        <translation>Time Ruler</translation>
    </message>
    <message>
        <source>素材轨</source>
        <translation>Footage Lane</translation>
    </message>
    <message>
        <source>素材片段</source>
        <translation>Footage Clip</translation>
    </message>
    <message>
        <source>%@ – %@, %@</source>
        <translation>%@ – %@, %@</translation>
    </message>
    <message>
        <source>%@ – %@</source>
        <translation>%@ – %@</translation>
    </message>
    <message>
        <source>%lld×</source>
        <translation>%lld×</translation>
    </message>
    <message>
        <source>点选素材片段可调速，拖动可选择画面</source>
        <translation>Click a clip to change its speed, drag to select footage</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>外观</source>
        <translation>Appearance</translation>
    </message>
    <message>
        <source>登录时自动启动</source>
        <translation>Open at Login</translation>
    </message>
    <message>
        <source>快捷键</source>
        <translation>Keyboard Shortcuts</translation>
    </message>
    <message>
        <source>返回设置</source>
        <translation>Back to Settings</translation>
    </message>
    <message>
        <source>无法更改登录项</source>
        <translation>Couldn’t Change the Login Item</translation>
    </message>
    <message>
        <source>打开登录项设置…</source>
        <translation>Open Autostart Folder…</translation>
    </message>
    <message>
        <source>请按快捷键…</source>
        <translation>Press Shortcut…</translation>
    </message>
    <message>
        <source>按 Esc 取消</source>
        <translation>Press Esc to cancel</translation>
    </message>
    <message>
        <source>此按键不可用，请换一个组合。</source>
        <translation>This key can’t be used. Try another combination.</translation>
    </message>
    <message>
        <source>快捷键已被其他操作使用。</source>
        <translation>This shortcut is already used by another action.</translation>
    </message>
    <message>
        <source>恢复默认快捷键</source>
        <translation>Restore Default Shortcuts</translation>
    </message>
    <message>
        <source>Kestio 正在录制</source>
        <translation>Kestio Is Recording</translation>
    </message>
    <message>
        <source>结束录制并预览</source>
        <translation>Stop Recording and Preview</translation>
    </message>
    <message>
        <source>打开工作台</source>
        <translation>Open Workbench</translation>
    </message>
    <message>
        <source>画面已全部删除，可撤销恢复</source>
        <translation>Everything was deleted; undo to restore it</translation>
    </message>
    <message>
        <source>预览暂不可用</source>
        <translation>Preview Unavailable</translation>
    </message>
    <message>
        <source>重新生成预览</source>
        <translation>Regenerate Preview</translation>
    </message>
    <message>
        <source>成片画面</source>
        <translation>Movie</translation>
    </message>
    <message>
        <source>到片首</source>
        <translation>Go to Start</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>到片尾</source>
        <translation>Go to End</translation>
    </message>
    <message>
        <source>播放位置</source>
        <translation>Playback Position</translation>
    </message>
    <message>
        <source>GIF（无声循环）</source>
        <translation>GIF (silent, looping)</translation>
    </message>
    <message>
        <source>前 %lld 秒</source>
        <translation>First %lld s</translation>
    </message>
    <message>
        <source>格式</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>清晰度</source>
        <translation>Quality</translation>
    </message>
    <message>
        <source>预览时长</source>
        <translation>Preview Length</translation>
    </message>
    <message>
        <source>%@，目标分辨率 %@</source>
        <translation>%@, target resolution %@</translation>
    </message>
    <message>
        <source>原始</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>产品演示</source>
        <translation>Product Demo</translation>
    </message>
    <message>
        <source>“%@”已存在，要替换它吗？</source>
        <translation>“%@” already exists. Do you want to replace it?</translation>
    </message>
    <message>
        <source>替换后，原有文件会被成片覆盖。</source>
        <translation>Replacing it overwrites the existing file with the movie.</translation>
    </message>
    <message>
        <source>替换</source>
        <translation>Replace</translation>
    </message>
    <message>
        <source>莓果</source>
        <translation>Berry</translation>
    </message>
    <message>
        <source>海湾</source>
        <translation>Bay</translation>
    </message>
    <message>
        <source>蓝铃</source>
        <translation>Bluebell</translation>
    </message>
    <message>
        <source>晨雾</source>
        <translation>Morning Mist</translation>
    </message>
    <message>
        <source>汽水</source>
        <translation>Soda</translation>
    </message>
    <message>
        <source>蜜金</source>
        <translation>Honey</translation>
    </message>
    <message>
        <source>青柠</source>
        <translation>Lime</translation>
    </message>
    <message>
        <source>鸢尾</source>
        <translation>Iris</translation>
    </message>
    <message>
        <source>桃霜</source>
        <translation>Peach Frost</translation>
    </message>
    <message>
        <source>孔雀</source>
        <translation>Peacock</translation>
    </message>
    <message>
        <source>紫电</source>
        <translation>Bolt</translation>
    </message>
    <message>
        <source>珊瑚</source>
        <translation>Coral</translation>
    </message>
    <message>
        <source>背景样式</source>
        <translation>Background Style</translation>
    </message>
    <message>
        <source>原画</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>纯色</source>
        <translation>Solid Color</translation>
    </message>
    <message>
        <source>渐变</source>
        <translation>Gradient</translation>
    </message>
    <message>
        <source>图片</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>正在读取背景图片</source>
        <translation>Reading Background Image</translation>
    </message>
    <message>
        <source>背景颜色</source>
        <translation>Background Color</translation>
    </message>
    <message>
        <source>起始颜色</source>
        <translation>Start Color</translation>
    </message>
    <message>
        <source>结束颜色</source>
        <translation>End Color</translation>
    </message>
    <message>
        <source>更换背景图片</source>
        <translation>Change Background Image</translation>
    </message>
    <message>
        <source>演示光标</source>
        <translation>Demo Cursor</translation>
    </message>
    <message>
        <source>深色描边</source>
        <translation>Dark Outline</translation>
    </message>
    <message>
        <source>浅色描边</source>
        <translation>Light Outline</translation>
    </message>
    <message>
        <source>隐藏</source>
        <translation>Hidden</translation>
    </message>
    <message>
        <source>点击涟漪</source>
        <translation>Click Ripples</translation>
    </message>
    <message>
        <source>显示按键提示</source>
        <translation>Show Key Captions</translation>
    </message>
    <message>
        <source>点击音效</source>
        <translation>Click Sound</translation>
    </message>
    <message>
        <source>按键音效</source>
        <translation>Typing Sound</translation>
    </message>
    <message>
        <source>清脆</source>
        <translation>Crisp</translation>
    </message>
    <message>
        <source>沉稳</source>
        <translation>Deep</translation>
    </message>
    <message>
        <source>机械</source>
        <translation>Mechanical</translation>
    </message>
    <message>
        <source>轻柔</source>
        <translation>Soft</translation>
    </message>
    <message>
        <source>移除背景音乐</source>
        <translation>Remove Background Music</translation>
    </message>
    <message>
        <source>添加音乐…</source>
        <translation>Add Music…</translation>
    </message>
    <message>
        <source>添加背景音乐</source>
        <translation>Add Background Music</translation>
    </message>
    <message>
        <source>更换音乐…</source>
        <translation>Replace Music…</translation>
    </message>
    <message>
        <source>更换背景音乐</source>
        <translation>Replace Background Music</translation>
    </message>
    <message>
        <source>音乐库</source>
        <translation>Music Library</translation>
    </message>
    <message>
        <source>原声</source>
        <translation>Original Sound</translation>
    </message>
    <message>
        <source>恢复原声</source>
        <translation>Restore Original Sound</translation>
    </message>
    <message>
        <source>删除原声</source>
        <translation>Mute Original Sound</translation>
    </message>
    <message>
        <source>增加</source>
        <translation>Increase</translation>
    </message>
    <message>
        <source>减少</source>
        <translation>Decrease</translation>
    </message>
    <message>
        <source>字幕内容</source>
        <translation>Subtitle Text</translation>
    </message>
    <message>
        <source>播放速率</source>
        <translation>Playback Speed</translation>
    </message>
    <message>
        <source>检查器</source>
        <translation>Inspector</translation>
    </message>
    <message>
        <source>属性范围</source>
        <translation>Scope</translation>
    </message>
    <message>
        <source>片段</source>
        <translation>Segment</translation>
    </message>
    <message>
        <source>全局</source>
        <translation>Global</translation>
    </message>
    <message>
        <source>镜头与播放</source>
        <translation>Camera &amp; Playback</translation>
    </message>
    <message>
        <source>背景</source>
        <translation>Background</translation>
    </message>
    <message>
        <source>音频</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>素材信息</source>
        <translation>Footage Info</translation>
    </message>
    <message>
        <source>已展开</source>
        <translation>Expanded</translation>
    </message>
    <message>
        <source>已收起</source>
        <translation>Collapsed</translation>
    </message>
    <message>
        <source>默认倍率</source>
        <translation>Default Zoom</translation>
    </message>
    <message>
        <source>自动聚焦操作</source>
        <translation>Auto-Focus on Actions</translation>
    </message>
    <message>
        <source>隐藏浏览器地址栏和标签栏</source>
        <translation>Hide Browser Address and Tab Bars</translation>
    </message>
    <message>
        <source>原始时长</source>
        <translation>Original Duration</translation>
    </message>
    <message>
        <source>已录按键提示</source>
        <translation>Recorded Key Captions</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>跟随光标</source>
        <translation>Follow Cursor</translation>
    </message>
    <message>
        <source>固定位置</source>
        <translation>Fixed Position</translation>
    </message>
    <message>
        <source>更改固定位置</source>
        <translation>Change Fixed Position</translation>
    </message>
    <message>
        <source>使用全局倍率</source>
        <translation>Use Global Zoom</translation>
    </message>
    <message>
        <source>片段倍率</source>
        <translation>Segment Zoom</translation>
    </message>
    <message>
        <source>3D 旋转</source>
        <translation>3D Rotation</translation>
    </message>
    <message>
        <source>自定义角度</source>
        <translation>Custom Angle</translation>
    </message>
    <message>
        <source>左上角靠近</source>
        <translation>Top Left Closer</translation>
    </message>
    <message>
        <source>上边靠近</source>
        <translation>Top Closer</translation>
    </message>
    <message>
        <source>右上角靠近</source>
        <translation>Top Right Closer</translation>
    </message>
    <message>
        <source>左边靠近</source>
        <translation>Left Closer</translation>
    </message>
    <message>
        <source>正面</source>
        <translation>Front</translation>
    </message>
    <message>
        <source>右边靠近</source>
        <translation>Right Closer</translation>
    </message>
    <message>
        <source>左下角靠近</source>
        <translation>Bottom Left Closer</translation>
    </message>
    <message>
        <source>下边靠近</source>
        <translation>Bottom Closer</translation>
    </message>
    <message>
        <source>右下角靠近</source>
        <translation>Bottom Right Closer</translation>
    </message>
    <message>
        <source>X 俯仰</source>
        <translation>X Pitch</translation>
    </message>
    <message>
        <source>Y 侧转</source>
        <translation>Y Yaw</translation>
    </message>
    <message>
        <source>Z 平转</source>
        <translation>Z Roll</translation>
    </message>
    <message>
        <source>X 轴归零</source>
        <translation>Reset X Axis</translation>
    </message>
    <message>
        <source>Y 轴归零</source>
        <translation>Reset Y Axis</translation>
    </message>
    <message>
        <source>Z 轴归零</source>
        <translation>Reset Z Axis</translation>
    </message>
    <message>
        <source>这条字幕位于已删除的画面中。</source>
        <translation>This subtitle lies in deleted footage.</translation>
    </message>
    <message>
        <source>缩放轨</source>
        <translation>Zoom track</translation>
    </message>
    <message>
        <source>拖动创建缩放片段</source>
        <translation>Drag to create a zoom</translation>
    </message>
    <message>
        <source>缩放片段</source>
        <translation>Zoom segment</translation>
    </message>
    <message>
        <source>字幕轨</source>
        <translation>Subtitle track</translation>
    </message>
    <message>
        <source>拖动创建字幕片段</source>
        <translation>Drag to create a subtitle</translation>
    </message>
    <message>
        <source>字幕片段</source>
        <translation>Subtitle segment</translation>
    </message>
    <message>
        <source>空字幕</source>
        <translation>Empty subtitle</translation>
    </message>
</context>
</TS>
