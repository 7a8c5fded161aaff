<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
<!-- Only the texts whose key names the other platform's places and words: their Linux
     wording. Every other key is its own Chinese text. -->
<context>
    <name>Kestio</name>
    <message>
        <source>请在系统设置中允许 Kestio 录制屏幕，然后重试。</source>
        <translation>请在桌面环境的设置中允许 Kestio 录制屏幕，然后重试。</translation>
    </message>
    <message>
        <source>在 Finder 中显示成片</source>
        <translation>在文件管理器中显示成片</translation>
    </message>
    <message>
        <source>录制会移到废纸篓，仍可找回。</source>
        <translation>录制会移到回收站，仍可找回。</translation>
    </message>
</context>
</TS>
