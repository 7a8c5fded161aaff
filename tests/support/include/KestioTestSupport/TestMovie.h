#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestio::test {

// What a generated test movie holds. Frames carry their own index as ten vertical stripes
// (stripe b white when bit b of the frame number is set, bit 0 on the left), so a test can
// read back which source frame it was given.
struct TestMovieOptions
{
    int width = 160;
    int height = 120;
    double seconds = 2;
    int framesPerSecond = 30;
    std::optional<double> toneHz;        // a sine tone track (amplitude 1/8, 48 kHz)
    int rotation = 0;                    // display rotation tag in degrees: 0, 90, 180, 270
    double startSeconds = 0;             // a non-zero start time of every track
    std::string pixelFormat = "yuv420p"; // yuv444p allows odd sizes
    bool halfWhite = false;              // left half white, right half black, instead of stripes
    std::string frameRate; // a rational rate such as "60000/1001" over framesPerSecond
    std::optional<int> videoTrackTimescale; // the MP4 track's time scale, e.g. 60000
    // A setpts expression in units of 1/videoTrackTimescale (1/60000 s without one); frames
    // keep exactly these times (no frame-rate conversion).
    std::string setpts;
};

struct ProgramResult
{
    int exitCode = -1;
    std::string output;    // standard output
    std::string errorTail; // the last few kilobytes of standard error, to say why it failed
};

// Runs a program with a fixed argument list (no shell), its standard output captured and
// the tail of its standard error kept.
ProgramResult runProgram(const std::vector<std::string> &arguments);

// Runs a program as runProgram does and throws std::runtime_error, with describeFailure's
// text, unless it exits with 0.
ProgramResult mustRun(const std::vector<std::string> &arguments);

// The failure text of a program that did not succeed: its command line, how it ended and
// the tail of what it wrote to standard error.
std::string describeFailure(const std::vector<std::string> &arguments, const ProgramResult &result);

// The presentation times of the first video track's packets, in its time base, in file
// order (ffprobe); empty when the file cannot be read.
std::vector<std::int64_t> videoPacketTimes(const std::filesystem::path &movie);

// Writes an H.264 MP4 (with an AAC track when asked) by running the ffmpeg command; throws
// std::runtime_error when it fails.
void makeTestMovie(const std::filesystem::path &path, const TestMovieOptions &options);

// Writes an audio-only file of a sine tone (amplitude 1/8) in the format of the extension.
void makeTestTone(const std::filesystem::path &path, double seconds, double hz);

// ffprobe's entries of each stream (or of the format with section "format"), one map per
// stream in file order: `ffprobe -show_entries <section>=<entries>`.
std::vector<std::map<std::string, std::string>>
probe(const std::filesystem::path &path, const std::string &section, const std::string &entries);

// The number of video packets ffprobe counts in the file.
std::int64_t probeFrameCount(const std::filesystem::path &path);

// Whether the file's "moov" box comes before its "mdat" box (fast start).
bool moovBeforeMdat(const std::filesystem::path &path);

// Reads the frame number of a stripe-coded frame from 32-bit pixels (any byte order:
// only brightness is read); -1 when a stripe is neither light nor dark.
int readFrameCode(const std::uint8_t *pixels, int width, int height, int stride);

// Decodes the first channel of the first audio track to float samples at a rate, by the
// ffmpeg command.
std::vector<float> decodeAudioSamples(const std::filesystem::path &path, int sampleRate);

// The root mean square of samples in [begin, end).
double rms(const std::vector<float> &samples, std::size_t begin, std::size_t end);

} // namespace kestio::test
