#include "KestioRendering/SoundtrackFile.h"

#include "KestioRendering/MovieError.h"
#include "KestioRendering/SoundtrackMix.h"
#include "KestioRendering/SoundtrackWave.h"

#include <KestioDomain/Uuid.h>
#include <KestioFiles/FileOperations.h>

#include <QPromise>
#include <QThreadPool>

#include <optional>
#include <system_error>
#include <thread>

#include <unistd.h>

namespace kestio {

SoundtrackFile::SoundtrackFile(std::filesystem::path url)
    : m_url(std::move(url))
{}

SoundtrackFile::~SoundtrackFile()
{
    ::unlink(m_url.c_str());
}

std::shared_ptr<SoundtrackFile> SoundtrackFile::record(const Soundtrack &soundtrack,
                                                       const Checkpoint &checkpoint)
{
    std::filesystem::path folder;
    try {
        folder = std::filesystem::temp_directory_path();
    } catch (const std::filesystem::filesystem_error &) {
        throw MovieError::cannotSoundtrack();
    }
    return record(soundtrack, checkpoint, folder);
}

std::shared_ptr<SoundtrackFile> SoundtrackFile::record(const Soundtrack &soundtrack,
                                                       const Checkpoint &checkpoint,
                                                       const std::filesystem::path &folder)
{
    if (soundtrack.isSilent()) {
        return nullptr;
    }
    // Refuses a track the WAV header cannot describe before anything is on disk.
    SoundtrackWave wave{SoundtrackMix(soundtrack)};

    const std::filesystem::path url = folder / ("kestio-sound-" + Uuid::random().text() + ".wav");
    UniqueFd fd;
    try {
        // Private to the user, and never through a link planted in a shared folder.
        fd = files::createExclusive(url, 0600);
    } catch (const std::system_error &) {
        throw MovieError::cannotSoundtrack();
    }
    // From here on the object owns the file, so every way out below removes it.
    std::shared_ptr<SoundtrackFile> file(new SoundtrackFile(url));

    for (;;) {
        if (checkpoint) {
            checkpoint();
        }
        try {
            std::optional<std::vector<std::uint8_t>> piece = wave.next();
            if (!piece) {
                break;
            }
            files::writeAll(fd.get(), piece->data(), piece->size());
        } catch (...) {
            throw MovieError::cannotSoundtrack();
        }
        std::this_thread::yield();
    }
    return file;
}

QFuture<std::shared_ptr<SoundtrackFile>> SoundtrackFile::recordInBackground(Soundtrack soundtrack,
                                                                            Checkpoint checkpoint)
{
    auto promise = std::make_shared<QPromise<std::shared_ptr<SoundtrackFile>>>();
    QFuture<std::shared_ptr<SoundtrackFile>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start(
        [promise, soundtrack = std::move(soundtrack), checkpoint = std::move(checkpoint)] {
            try {
                promise->addResult(record(soundtrack, checkpoint));
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
    return future;
}

} // namespace kestio
