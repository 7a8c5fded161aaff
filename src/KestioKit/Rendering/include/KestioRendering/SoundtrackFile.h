#pragma once

#include <KestioDomain/Soundtrack.h>

#include <QFuture>

#include <filesystem>
#include <functional>
#include <memory>

namespace kestio {

// The temporary WAV file of a movie's synthesized click and typing sounds,
// "kestio-sound-<UUID>.wav" in the user's temporary folder, which the movie reads as an
// ordinary audio input. Owns the file: it is removed when the last holder of the object lets
// it go (a failure to remove it is ignored). Created on a worker thread; the object itself
// is immutable and may be held on any thread.
class SoundtrackFile final
{
public:
    // Called before each piece of the file is written; whatever it throws (the caller's
    // cancellation) ends the writing and is passed on unchanged once the file is removed.
    using Checkpoint = std::function<void()>;

    ~SoundtrackFile();
    SoundtrackFile(const SoundtrackFile &) = delete;
    SoundtrackFile &operator=(const SoundtrackFile &) = delete;

    const std::filesystem::path &url() const { return m_url; }

    // Writes the sound track on the calling thread, never the main thread: the header, then
    // one second of sound at a time, checking `checkpoint` and yielding between pieces.
    // nullptr for a silent soundtrack, which makes no file. Every failure to create or write
    // the file, and a track too long for a WAV file, is MovieError::cannotSoundtrack; on any
    // failure the partial file is removed.
    static std::shared_ptr<SoundtrackFile> record(const Soundtrack &soundtrack,
                                                  const Checkpoint &checkpoint = {});
    // The same in `folder` instead of the temporary folder.
    static std::shared_ptr<SoundtrackFile> record(const Soundtrack &soundtrack,
                                                  const Checkpoint &checkpoint,
                                                  const std::filesystem::path &folder);

    // Runs record() on the global thread pool; the future delivers its result or failure.
    static QFuture<std::shared_ptr<SoundtrackFile>> recordInBackground(Soundtrack soundtrack,
                                                                       Checkpoint checkpoint);

private:
    explicit SoundtrackFile(std::filesystem::path url);

    std::filesystem::path m_url;
};

} // namespace kestio
