#pragma once

#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace kestio::test {

// Audio and other media made once per test program by ffmpeg.
class MusicTestMedia
{
public:
    static const MusicTestMedia &get()
    {
        static const MusicTestMedia media;
        return media;
    }

    std::filesystem::path wav() const { return m_dir / "tone.wav"; }
    std::filesystem::path m4a() const { return m_dir / "tone.m4a"; }
    std::filesystem::path mp3() const { return m_dir / "tone.mp3"; }
    std::filesystem::path movieWithSound() const { return m_dir / "with-sound.mp4"; }
    std::filesystem::path silentMovie() const { return m_dir / "silent.mp4"; }
    std::filesystem::path zeroSamples() const { return m_dir / "zero.wav"; }
    std::filesystem::path png() const { return m_dir / "picture.png"; }
    std::filesystem::path text() const { return m_dir / "notes.txt"; }

private:
    MusicTestMedia()
    {
        makeTestTone(wav(), 0.5, 440);
        makeTestTone(m4a(), 0.5, 440);
        makeTestTone(mp3(), 0.5, 440);
        makeTestMovie(movieWithSound(), [] {
            TestMovieOptions options;
            options.seconds = 0.5;
            options.toneHz = 440;
            return options;
        }());
        makeTestMovie(silentMovie(), [] {
            TestMovieOptions options;
            options.seconds = 0.5;
            return options;
        }());
        run({"ffmpeg",
             "-v",
             "error",
             "-y",
             "-f",
             "lavfi",
             "-i",
             "anullsrc=r=48000:cl=mono",
             "-frames:a",
             "0",
             zeroSamples().string()});
        run({"ffmpeg",
             "-v",
             "error",
             "-y",
             "-f",
             "lavfi",
             "-i",
             "color=red:s=16x16",
             "-frames:v",
             "1",
             png().string()});
        writeFile(text(), "These are notes, not music.\n");
    }

    static void run(const std::vector<std::string> &arguments) { mustRun(arguments); }

    TempDir m_temp;
    std::filesystem::path m_dir = m_temp.path();
};

} // namespace kestio::test
