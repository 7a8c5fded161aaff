#pragma once

#include <KestioMedia/MediaTime.h>
#include <KestioMedia/MovieComposition.h>

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <vector>

namespace kestio {

inline constexpr int kMixSampleRate = 48000;
inline constexpr int kMixChannels = 2;

// Interleaved float samples at one rate; the mixed sound of an edited movie.
struct MixedAudio
{
    int sampleRate = kMixSampleRate;
    int channels = kMixChannels;
    std::vector<float> samples;

    std::int64_t frameCount() const { return static_cast<std::int64_t>(samples.size()) / channels; }
};

// The sample index at a time, halves away from zero.
std::int64_t sampleIndex(Ticks time, int sampleRate);

// One track of a file decoded and resampled to 48 kHz stereo float over a source range;
// samples missing at the end of the file are left out.
std::vector<float> decodeAudio(const std::filesystem::path &path,
                               int streamIndex,
                               TickRange sourceRange,
                               const std::stop_token &stop = {});

// What proving a file to be playable audio found.
enum class AudioPlayability {
    Playable,
    NotMedia,     // FFmpeg does not recognise the file as media
    NoAudioTrack, // media without a sound track
    Undecodable,  // no decoder, or no packet of the track turns into a frame
    NoDuration,   // the track's length (else the container's) is unknown or zero
};

// Opens and probes a file as media, takes its first audio track, opens its decoder and
// decodes until one packet gives a frame, and reads the track's length. Only local files
// are read (a playlist cannot make FFmpeg open a URL). Throws MediaError only when reading
// the file fails (EIO, EACCES, ENOENT, ...): a file that is not playable audio is an answer,
// not a failure.
AudioPlayability checkPlayableAudio(const std::filesystem::path &path);

// Changes the length of 48 kHz stereo samples by a tempo factor keeping the pitch
// (libavfilter's atempo, chained below half speed).
std::vector<float> changeTempo(const std::vector<float> &interleaved, double tempo);

// Mixes the inputs over [0, duration) as a plain weighted sum of their levels (no
// normalization), each piece decoded, stretched to its output length and placed at its
// output start. Returns early with what it has when stop is requested.
MixedAudio
mixAudio(const std::vector<AudioInput> &inputs, Ticks duration, const std::stop_token &stop = {});

// The stretch [output.start, output.end) of the same mix, decoding only the source each
// piece plays there, so a player can mix block by block in memory that does not grow with
// the movie. A block of a sped-up piece is stretched on its own, so its edges may differ
// slightly from the whole mix. Returns early with what it has when stop is requested.
MixedAudio mixAudioRange(const std::vector<AudioInput> &inputs,
                         TickRange output,
                         const std::stop_token &stop = {});

} // namespace kestio
