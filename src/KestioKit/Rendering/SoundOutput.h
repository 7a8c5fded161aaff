#pragma once

#include <KestioMedia/MediaTime.h>
#include <KestioMedia/MovieComposition.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestio {

// The sound of a player: its audio inputs mixed one second at a time and handed to the
// default audio output from a position on, so memory stays flat however long the sound is.
// Without an output device it plays nothing; the player's own monotonic clock keeps time.
//
// Main thread; the next block is mixed on a thread of its own. A block that cannot be
// decoded stops the sound and is reported once through the failure callback, on the main
// thread, with the decoder's text.
class SoundOutput final
{
public:
    SoundOutput(std::vector<AudioInput> inputs, Ticks duration);
    ~SoundOutput();
    SoundOutput(const SoundOutput &) = delete;
    SoundOutput &operator=(const SoundOutput &) = delete;

    void start(Ticks position);
    void stop();
    // False when there is no device, or once decoding failed.
    bool hasOutput() const;

    void setOnFailure(std::function<void(const std::string &)> failed);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace kestio
