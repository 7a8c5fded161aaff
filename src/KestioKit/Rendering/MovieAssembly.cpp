#include "KestioRendering/MovieAssembly.h"

#include "KestioRendering/MovieError.h"

#include <KestioMedia/MovieSource.h>

#include <algorithm>
#include <cmath>

namespace kestio {

namespace {

// The range [base + lower, min(base + upper, limit.end)) of a track, and whether the end
// was cut by the track's own end.
struct ClampedRange
{
    TickRange range;
    bool clamped = false;
};

ClampedRange clampTo(const TickRange &track, double lower, double upper)
{
    ClampedRange out;
    out.range.start = track.start + ticksFromSeconds(lower);
    const Ticks unclampedEnd = track.start + ticksFromSeconds(upper);
    out.range.end = std::min(unclampedEnd, track.end);
    out.clamped = out.range.end != unclampedEnd;
    return out;
}

Ticks scaledLength(Ticks length, double speed)
{
    return ticksFromSeconds(secondsFromTicks(length) / speed);
}

} // namespace

MovieAssembly MovieAssembly::assemble(const std::filesystem::path &sourceURL,
                                      const std::vector<KeptClip> &clips,
                                      double originalAudio,
                                      const std::optional<std::filesystem::path> &backgroundMusic,
                                      const std::optional<std::filesystem::path> &soundEffects,
                                      const Checkpoint &checkpoint)
{
    MovieAssembly result;
    MovieComposition &asset = result.asset;
    asset.source = MovieSource::open(sourceURL);
    if (asset.source.videoTracks.empty()) {
        throw MovieError::noVideo();
    }
    asset.video = asset.source.videoTracks.front();
    const TickRange v = asset.video.range;
    const AudioTrack *sourceAudio =
        asset.source.audioTracks.empty() ? nullptr : &asset.source.audioTracks.front();
    const double level = std::isfinite(originalAudio) ? std::clamp(originalAudio, 0.0, 1.0) : 1.0;

    std::uint32_t nextTrackID = asset.videoTrackID + 1;
    std::optional<AudioInput> ownAudio;
    if (level > 0 && sourceAudio != nullptr) {
        ownAudio = AudioInput{asset.source.path, sourceAudio->streamIndex, {}, 1.0, nextTrackID++};
    }

    Ticks cursor = 0;
    for (const KeptClip &clip : clips) {
        if (checkpoint) {
            checkpoint();
        }
        const ClampedRange video = clampTo(v, clip.sourceLower, clip.sourceUpper);
        if (video.range.isEmpty()) {
            continue;
        }
        const Ticks dv = video.range.duration();
        std::optional<TickRange> audio;
        if (ownAudio) {
            const ClampedRange a = clampTo(sourceAudio->range, clip.sourceLower, clip.sourceUpper);
            if (!a.range.isEmpty()) {
                audio = a.range;
            }
        }
        const Ticks da = audio ? audio->duration() : 0;
        Ticks target = dv;
        Ticks audioLength = da;
        if (clip.speed != 1) {
            target = video.clamped
                         ? scaledLength(dv, clip.speed)
                         : ticksFromSeconds(clip.outputUpper) - ticksFromSeconds(clip.outputLower);
            audioLength = da == dv ? target : scaledLength(da, clip.speed);
        }
        asset.clips.push_back({video.range, {cursor, cursor + target}});
        if (audio && audioLength > 0) {
            ownAudio->pieces.push_back({*audio, {cursor, cursor + audioLength}});
        }
        cursor += target;
    }
    if (cursor <= 0) {
        throw MovieError::empty();
    }
    if (ownAudio) {
        result.audioPlan.sourceID = ownAudio->trackID;
        result.audioPlan.sourceVolume = level;
        asset.audio.push_back(std::move(*ownAudio));
    }

    if (backgroundMusic) {
        if (checkpoint) {
            checkpoint();
        }
        const MovieSource music = MovieSource::open(*backgroundMusic);
        if (music.audioTracks.empty()) {
            throw MovieError::unplayableAudio();
        }
        const AudioTrack &track = music.audioTracks.front();
        const Ticks usable = std::min(track.range.duration(), cursor);
        if (usable <= 0) {
            throw MovieError::unplayableAudio();
        }
        AudioInput input{music.path,
                         track.streamIndex,
                         {{{track.range.start, track.range.start + usable}, {0, usable}}},
                         1.0,
                         nextTrackID++};
        result.audioPlan.musicID = input.trackID;
        asset.audio.push_back(std::move(input));
    }

    if (soundEffects) {
        result.attachSoundEffects(*soundEffects);
    }
    return result;
}

void MovieAssembly::attachSoundEffects(const std::filesystem::path &soundEffects)
{
    const MovieSource sounds = MovieSource::open(soundEffects);
    if (sounds.audioTracks.empty() || sounds.audioTracks.front().range.isEmpty()) {
        throw MovieError::cannotSoundtrack();
    }
    const AudioTrack &track = sounds.audioTracks.front();
    std::uint32_t trackID = asset.videoTrackID + 1;
    for (const AudioInput &input : asset.audio) {
        trackID = std::max(trackID, input.trackID + 1);
    }
    AudioInput input{sounds.path,
                     track.streamIndex,
                     {{track.range, {0, track.range.duration()}}},
                     1.0,
                     trackID};
    audioPlan.cueID = input.trackID;
    asset.audio.push_back(std::move(input));
}

} // namespace kestio
