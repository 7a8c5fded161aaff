#include "KestioRendering/MovieError.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace kestio {
namespace {

TEST(MovieErrorTest, EachCaseDescribesItselfWithItsText)
{
    const std::pair<MovieError, const char *> cases[] = {
        {MovieError::noVideo(), "录屏没有可播放的视频轨道。"},
        {MovieError::empty(), "请至少保留一段画面再导出。"},
        {MovieError::cannotExport(), "当前素材无法编码成 MP4。"},
        {MovieError::cannotExportGif(), "无法导出 GIF 动图。"},
        {MovieError::invalidFile(), "导出的视频文件不完整。请重新导出。"},
        {MovieError::sourceDestination(), "请将成片另存为新文件，以保留原始录屏。"},
        {MovieError::unplayableAudio(), "背景音乐无法播放。"},
        {MovieError::cannotSoundtrack(), "无法生成成片音效。请检查可用磁盘空间。"},
    };
    std::unordered_set<MovieError> distinct;
    for (const auto &[error, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(error.description(), text);
        EXPECT_STREQ(error.what(), text);
        EXPECT_EQ(error, MovieError(error.kind()));
        distinct.insert(error);
    }
    EXPECT_EQ(distinct.size(), std::size(cases));
    EXPECT_FALSE(MovieError::empty() == MovieError::noVideo());
}

} // namespace
} // namespace kestio
