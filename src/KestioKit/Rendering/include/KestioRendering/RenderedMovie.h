#pragma once

#include <KestioDomain/ExportOptions.h>
#include <KestioMedia/MovieComposition.h>
#include <KestioRendering/AudioPlan.h>
#include <KestioRendering/VideoComposition.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace kestio {

struct DemoTake;
class EditTimeline;
class MovieFrames;
class ProjectOutput;
class SoundtrackFile;

// The edited movie of one take: the kept clips of the untouched source at their speeds,
// its own audio, the music and the synthesized sounds (`asset`), drawn frame by frame by the
// compositor (`effects`). Built without copying or decoding footage; immutable afterwards,
// so the preview and any number of exports share it from any thread. Copies share the
// compositor and the sound file, which is deleted when the last copy goes away.
struct RenderedMovie
{
    // Called with the fraction of an export done, 0…1, from the exporting thread.
    using Progress = std::function<void(double fraction)>;

    int videoWidth = 0; // the output size of `effects`
    int videoHeight = 0;
    std::filesystem::path sourceURL;
    MovieComposition asset;
    VideoComposition effects;
    std::shared_ptr<const MovieFrames> frames;
    std::shared_ptr<SoundtrackFile> soundtrack;
    AudioPlan audioPlan;

    // The edited movie of a take: the timeline's clips over the take's movie, its audio at
    // the timeline's level, the music, the synthesized sounds (written to their temporary
    // file here) and the compositor's frames at MovieFrames::outputSize of the upright
    // source size. Runs on any thread but the main one (it probes files and writes the sound
    // file). Failures: those of MovieAssembly::assemble and SoundtrackFile::record, and
    // whatever checkpoint throws (before every clip and the music).
    static RenderedMovie
    build(const DemoTake &take, const EditTimeline &timeline, const Checkpoint &checkpoint = {});

    // Writes the movie to `destination`: a GIF of the opening `gifDuration` when its
    // extension is "gif" in any case, otherwise an H.264/AAC MP4, at the clarity's size,
    // first into an unnamed file beside the destination (".kestio-<UUID>.<gif|mp4>" where
    // the file system has no unnamed files, always removed in the end). The finished file replaces
    // the destination, or is published through `exclusiveOutput` (which never replaces anything)
    // when one is given. Runs on the calling thread, never the main one. Failures: MovieError
    // (sourceDestination, cannotExport, invalidFile and the GIF writer's), ProjectCommandError of
    // publishing, file and media failures, and whatever checkpoint throws.
    void exportMovie(const std::filesystem::path &destination,
                     ExportClarity clarity,
                     GIFPreviewDuration gifDuration,
                     const ProjectOutput *exclusiveOutput = nullptr,
                     const Checkpoint &checkpoint = {},
                     const Progress &progress = {}) const;

    // The video composition of a clarity: `effects` itself when the size is the movie's,
    // else frames composed at full size and scaled down, so overlays keep their proportions.
    VideoComposition composition(ExportClarity clarity) const;

    // Writes and checks an MP4 at a path with a video composition.
    void exportMP4(const std::filesystem::path &path,
                   const VideoComposition &composition,
                   const Checkpoint &checkpoint = {},
                   const Progress &progress = {}) const;
};

} // namespace kestio
