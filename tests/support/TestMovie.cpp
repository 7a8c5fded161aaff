#include "KestioTestSupport/TestMovie.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kestio::test {

namespace {

std::string number(double value)
{
    std::ostringstream out;
    out.precision(10);
    out << value;
    return out.str();
}

// Enough of a tool's complaint to see why it failed.
constexpr off_t kErrorTailBytes = 4096;

std::string tailOf(int fd)
{
    const off_t end = lseek(fd, 0, SEEK_END);
    if (end <= 0) {
        return {};
    }
    const off_t from = end > kErrorTailBytes ? end - kErrorTailBytes : 0;
    std::string tail(static_cast<std::size_t>(end - from), '\0');
    const ssize_t n = pread(fd, tail.data(), tail.size(), from);
    tail.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return from > 0 ? "…" + tail : tail;
}

} // namespace

ProgramResult runProgram(const std::vector<std::string> &arguments)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    // Standard error goes to an unnamed file, read back after the program ends.
    const int errorFd = memfd_create("stderr", MFD_CLOEXEC);
    if (errorFd < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        throw std::runtime_error("memfd_create failed");
    }
    posix_spawn_file_actions_adddup2(&actions, errorFd, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char *> argv;
    for (const auto &a : arguments) {
        argv.push_back(const_cast<char *>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    ProgramResult result;
    if (spawned != 0) {
        close(pipeFds[0]);
        close(errorFd);
        result.errorTail = std::string("cannot start: ") + std::strerror(spawned);
        return result;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0) {
            result.output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.errorTail = tailOf(errorFd);
    if (WIFSIGNALED(status)) {
        result.errorTail += "\n(killed by signal " + std::to_string(WTERMSIG(status)) + ")";
    }
    close(errorFd);
    return result;
}

ProgramResult mustRun(const std::vector<std::string> &arguments)
{
    ProgramResult result = runProgram(arguments);
    if (result.exitCode != 0) {
        throw std::runtime_error(describeFailure(arguments, result));
    }
    return result;
}

std::string describeFailure(const std::vector<std::string> &arguments, const ProgramResult &result)
{
    std::string text = "command failed (exit " + std::to_string(result.exitCode) + "):";
    for (const auto &a : arguments) {
        text += " " + a;
    }
    if (!result.errorTail.empty()) {
        text += "\n" + result.errorTail;
    }
    return text;
}

void makeTestMovie(const std::filesystem::path &path, const TestMovieOptions &o)
{
    const std::string size = std::to_string(o.width) + "x" + std::to_string(o.height);
    std::string video = "color=black:s=" + size + ":r="
                        + (o.frameRate.empty() ? std::to_string(o.framesPerSecond) : o.frameRate)
                        + ":d=" + number(o.seconds) + ",format=gray,";
    video += o.halfWhite ? "geq=lum='255*lt(X,W/2)'"
                         : "geq=lum='255*mod(floor(N/pow(2,floor(X*10/W))),2)'";
    const std::string timeBase = "1/" + std::to_string(o.videoTrackTimescale.value_or(60000));
    if (!o.setpts.empty()) {
        video += ",settb=" + timeBase + ",setpts='" + o.setpts + "'";
    }
    std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", video};
    if (o.toneHz) {
        args.insert(args.end(),
                    {"-f",
                     "lavfi",
                     "-i",
                     "sine=frequency=" + number(*o.toneHz)
                         + ":sample_rate=48000:duration=" + number(o.seconds)});
    }
    args.insert(
        args.end(),
        {"-c:v", "libx264", "-pix_fmt", o.pixelFormat, "-crf", "12", "-g", "30", "-bf", "2"});
    if (o.toneHz) {
        args.insert(args.end(), {"-c:a", "aac", "-b:a", "192k"});
    }
    if (!o.setpts.empty()) {
        args.insert(args.end(), {"-fps_mode", "passthrough", "-enc_time_base:v", timeBase});
    }
    if (o.videoTrackTimescale) {
        args.insert(args.end(), {"-video_track_timescale", std::to_string(*o.videoTrackTimescale)});
    }
    if (o.startSeconds != 0) {
        args.insert(args.end(), {"-output_ts_offset", number(o.startSeconds)});
    }
    const std::filesystem::path encoded =
        o.rotation != 0 ? std::filesystem::path(path.string() + ".plain.mp4") : path;
    args.push_back(encoded.string());
    mustRun(args);
    if (o.rotation != 0) {
        // The rotation tag survives only a stream copy in this FFmpeg.
        mustRun({"ffmpeg",
                 "-v",
                 "error",
                 "-y",
                 "-i",
                 encoded.string(),
                 "-c",
                 "copy",
                 "-metadata:s:v:0",
                 "rotate=" + std::to_string(o.rotation),
                 path.string()});
        std::filesystem::remove(encoded);
    }
}

void makeTestTone(const std::filesystem::path &path, double seconds, double hz)
{
    mustRun({"ffmpeg",
             "-v",
             "error",
             "-y",
             "-f",
             "lavfi",
             "-i",
             "sine=frequency=" + number(hz) + ":sample_rate=48000:duration=" + number(seconds),
             path.string()});
}

std::vector<std::map<std::string, std::string>>
probe(const std::filesystem::path &path, const std::string &section, const std::string &entries)
{
    const ProgramResult result = runProgram({"ffprobe",
                                             "-v",
                                             "error",
                                             "-show_entries",
                                             section + "=" + entries,
                                             "-of",
                                             "default=nw=0:nk=0",
                                             path.string()});
    if (result.exitCode != 0) {
        throw std::runtime_error("ffprobe failed on " + path.string() + ": " + result.errorTail);
    }
    std::vector<std::map<std::string, std::string>> out;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() > 2 && line.front() == '[' && line[1] != '/') {
            out.emplace_back();
        } else if (!out.empty()) {
            const auto eq = line.find('=');
            if (eq != std::string::npos) {
                out.back()[line.substr(0, eq)] = line.substr(eq + 1);
            }
        }
    }
    return out;
}

std::int64_t probeFrameCount(const std::filesystem::path &path)
{
    const ProgramResult result = runProgram({"ffprobe",
                                             "-v",
                                             "error",
                                             "-select_streams",
                                             "v:0",
                                             "-count_packets",
                                             "-show_entries",
                                             "stream=nb_read_packets",
                                             "-of",
                                             "csv=p=0",
                                             path.string()});
    if (result.exitCode != 0) {
        return -1;
    }
    return std::stoll(result.output);
}

bool moovBeforeMdat(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::uint64_t offset = 0;
    for (;;) {
        unsigned char header[16];
        in.seekg(static_cast<std::streamoff>(offset));
        if (!in.read(reinterpret_cast<char *>(header), 8)) {
            return false;
        }
        std::uint64_t size = (std::uint64_t{header[0]} << 24) | (std::uint64_t{header[1]} << 16)
                             | (std::uint64_t{header[2]} << 8) | header[3];
        const std::string type(reinterpret_cast<char *>(header) + 4, 4);
        if (size == 1) {
            if (!in.read(reinterpret_cast<char *>(header) + 8, 8)) {
                return false;
            }
            size = 0;
            for (int i = 8; i < 16; ++i) {
                size = (size << 8) | header[i];
            }
        }
        if (type == "moov") {
            return true;
        }
        if (type == "mdat" || size < 8) {
            return false;
        }
        offset += size;
    }
}

int readFrameCode(const std::uint8_t *pixels, int width, int height, int stride)
{
    int code = 0;
    const int y = height / 2;
    for (int bit = 0; bit < 10; ++bit) {
        const int x = (2 * bit + 1) * width / 20;
        const std::uint8_t *p = pixels + static_cast<std::ptrdiff_t>(y) * stride + x * 4;
        const int light = (p[0] + p[1] + p[2]) / 3;
        if (light > 170) {
            code |= 1 << bit;
        } else if (light > 85) {
            return -1;
        }
    }
    return code;
}

std::vector<float> decodeAudioSamples(const std::filesystem::path &path, int sampleRate)
{
    const ProgramResult result = runProgram({"ffmpeg",
                                             "-v",
                                             "error",
                                             "-i",
                                             path.string(),
                                             "-map",
                                             "0:a:0",
                                             "-af",
                                             "pan=mono|c0=c0",
                                             "-ar",
                                             std::to_string(sampleRate),
                                             "-f",
                                             "f32le",
                                             "-"});
    if (result.exitCode != 0) {
        throw std::runtime_error("cannot decode the audio of " + path.string() + ": "
                                 + result.errorTail);
    }
    std::vector<float> samples(result.output.size() / sizeof(float));
    std::memcpy(samples.data(), result.output.data(), samples.size() * sizeof(float));
    return samples;
}

double rms(const std::vector<float> &samples, std::size_t begin, std::size_t end)
{
    end = std::min(end, samples.size());
    if (begin >= end) {
        return 0;
    }
    double sum = 0;
    for (std::size_t i = begin; i < end; ++i) {
        sum += static_cast<double>(samples[i]) * samples[i];
    }
    return std::sqrt(sum / static_cast<double>(end - begin));
}

std::vector<std::int64_t> videoPacketTimes(const std::filesystem::path &movie)
{
    const ProgramResult out = runProgram({"ffprobe",
                                          "-v",
                                          "error",
                                          "-select_streams",
                                          "v:0",
                                          "-show_entries",
                                          "packet=pts",
                                          "-of",
                                          "csv=p=0",
                                          movie.string()});
    std::vector<std::int64_t> pts;
    std::istringstream lines(out.output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            pts.push_back(std::stoll(line));
        }
    }
    return pts;
}

} // namespace kestio::test
