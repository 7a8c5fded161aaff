#include <KestioApplication/MusicLibraryError.h>

namespace kestio {

const char *MusicLibraryErrorTexts::text(MusicLibraryErrorCase kind)
{
    switch (kind) {
    case MusicLibraryErrorCase::Unplayable:
        return "这段音频无法播放或没有声音。";
    case MusicLibraryErrorCase::InvalidName:
        return "曲目名称不能为空，也不能包含路径。";
    case MusicLibraryErrorCase::IrregularFile:
        return "这首曲目不是普通文件，无法重命名。";
    case MusicLibraryErrorCase::Unavailable:
        return "没有找到这首曲目。";
    }
    return "";
}

} // namespace kestio
