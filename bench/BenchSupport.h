#pragma once

// Timing and child-process helpers the benchmarks share. Each runs on the calling thread
// and owns nothing beyond the call.

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace kestio::bench {

// The middle value (the upper one of an even count); `values` must not be empty.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median wall time of `runs` calls of `work`, in units of `Period` (std::milli, std::micro).
template<typename Period>
double medianTime(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, Period>(std::chrono::steady_clock::now() - start)
                .count());
    }
    return median(std::move(times));
}

inline double medianMs(int runs, const std::function<void()> &work)
{
    return medianTime<std::milli>(runs, work);
}

inline double medianMicros(int runs, const std::function<void()> &work)
{
    return medianTime<std::micro>(runs, work);
}

// Runs a program found on PATH with its input and output on /dev/null; returns its exit
// code, or -1 when it could not start or did not exit normally. `cpu`, when given, gets the
// child's user and system seconds.
inline int runQuietly(const std::vector<std::string> &arguments, double *cpu = nullptr)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    for (const auto &a : arguments) {
        argv.push_back(const_cast<char *>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (cpu != nullptr) {
        *cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
               + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The ffmpeg command that makes a 1080p30 test pattern (testsrc2) of `seconds` at x264
// veryfast, CRF 20, with a 440 Hz tone in AAC when `withSound`.
inline std::vector<std::string>
testPatternCommand(const std::string &out, double seconds, bool withSound)
{
    const std::string length = std::to_string(seconds);
    std::vector<std::string> command{"ffmpeg",
                                     "-nostdin",
                                     "-y",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "testsrc2=s=1920x1080:r=30:d=" + length};
    if (withSound) {
        command.insert(command.end(),
                       {"-f",
                        "lavfi",
                        "-i",
                        "sine=frequency=440:sample_rate=48000:duration=" + length,
                        "-c:a",
                        "aac"});
    }
    command.insert(command.end(),
                   {"-c:v", "libx264", "-preset", "veryfast", "-crf", "20", "-pix_fmt", "yuv420p"});
    command.push_back(out);
    return command;
}

} // namespace kestio::bench
