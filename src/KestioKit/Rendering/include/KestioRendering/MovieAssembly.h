#pragma once

#include <KestioMedia/MovieComposition.h>
#include <KestioRendering/AudioPlan.h>
#include <KestioRendering/VideoComposition.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace kestio {

// One kept clip of the timeline as the assembly needs it: source and output bounds in
// seconds and the speed multiplier (1 for normal speed).
struct KeptClip
{
    double sourceLower = 0;
    double sourceUpper = 0;
    double outputLower = 0;
    double outputUpper = 0;
    double speed = 1;

    friend bool operator==(const KeptClip &, const KeptClip &) = default;
};

// The tracks of an edited movie laid out over the untouched source: the kept clips of its
// video (and, at a level above 0, of its own audio) at their speeds, the background music
// once from time 0, and the synthesized sounds. Probes the files and decodes nothing.
// A plain value; assemble() runs on any thread but the main one (it opens files).
struct MovieAssembly
{
    MovieComposition asset;
    AudioPlan audioPlan;

    // Failures: MovieError::noVideo (no video track), ::empty (nothing kept),
    // ::unplayableAudio (music without usable audio), ::cannotSoundtrack (a sound file
    // without audio), media failures of opening the files, and whatever checkpoint throws
    // (checked before every clip and before the music).
    static MovieAssembly assemble(const std::filesystem::path &sourceURL,
                                  const std::vector<KeptClip> &clips,
                                  double originalAudio,
                                  const std::optional<std::filesystem::path> &backgroundMusic,
                                  const std::optional<std::filesystem::path> &soundEffects,
                                  const Checkpoint &checkpoint = {});

    // Adds the synthesized sounds of a file as the last audio track, from time 0.
    // Failure: MovieError::cannotSoundtrack when the file has no audio.
    void attachSoundEffects(const std::filesystem::path &soundEffects);
};

} // namespace kestio
