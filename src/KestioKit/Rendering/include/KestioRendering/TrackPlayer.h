#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestio {

// Plays one audio file from its start, for listening to a music track. The file is proved
// playable on the thread pool first; until then the status is unknown and play() only
// remembers the wish. It ends on a monotonic clock at the track's length, so without an
// audio device it still becomes ready and ends, silently.
//
// Main thread only; every callback runs there. Owns its sound output.
class TrackPlayer final
{
public:
    enum class Status {
        Unknown,
        Ready,
        Failed
    };

    explicit TrackPlayer(std::filesystem::path path);
    ~TrackPlayer();
    TrackPlayer(const TrackPlayer &) = delete;
    TrackPlayer &operator=(const TrackPlayer &) = delete;

    void play();
    void pause();

    Status status() const;
    // Why the track failed, when a cause is known beyond "not playable audio".
    std::optional<std::string> failureText() const;

    void setOnStatusChanged(std::function<void()> changed);
    void setOnEnded(std::function<void()> ended);
    // Decoding failed after the track had become ready.
    void setOnFailedDuringPlayback(std::function<void(const std::string &)> failed);

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace kestio
