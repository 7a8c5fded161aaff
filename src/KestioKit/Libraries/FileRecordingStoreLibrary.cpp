#include "KestioLibraries/FileRecordingStore.h"
#include "RecordingDocuments.h"
#include "RecordingFolders.h"
#include "RecordingLayout.h"

#include <KestioApplication/OffMainThread.h>
#include <KestioApplication/RecordingLibraryError.h>
#include <KestioFiles/FileIdentity.h>
#include <KestioFiles/FileOperations.h>
#include <KestioFiles/FolderOperations.h>
#include <KestioMedia/FrameScaler.h>
#include <KestioMedia/FrameSource.h>
#include <KestioMedia/MediaError.h>
#include <KestioMedia/MovieSource.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <variant>

namespace kestio {

using namespace detail;

namespace {

[[noreturn]] void fail(RecordingLibraryErrorCase kind)
{
    throw RecordingLibraryError(kind);
}

// A recording's folder, held open: found by its identifier in either letter case and
// opened without following a link.
struct HeldFolder
{
    UniqueFd recordings;
    std::string name;
    UniqueFd folder;
};

std::optional<HeldFolder> holdFolder(const std::filesystem::path &recordingsPath,
                                     const RecordingID &id)
{
    try {
        HeldFolder held;
        held.recordings = files::openDirectory(recordingsPath);
        const auto name = entryNaming(held.recordings.get(), id);
        if (!name) {
            return std::nullopt;
        }
        held.name = *name;
        held.folder = files::openDirectoryNoFollowAt(held.recordings.get(), held.name);
        return held;
    } catch (const std::system_error &) {
        return std::nullopt;
    }
}

HeldFolder holdRecording(const std::filesystem::path &recordingsPath, const RecordingID &id)
{
    auto held = holdFolder(recordingsPath, id);
    if (!held || !entryExists(held->folder.get(), kHeaderName)) {
        fail(RecordingLibraryErrorCase::Unavailable);
    }
    return std::move(*held);
}

std::optional<std::string> readIfPresent(int folder, const char *name)
{
    try {
        return readDocument(folder, name);
    } catch (const std::system_error &) {
        return std::nullopt;
    }
}

bool isNewer(const std::optional<std::string> &text)
{
    if (!text) {
        return false;
    }
    const auto version = probeDocumentVersion(*text);
    return version && *version > kDocumentVersion;
}

std::optional<EditDocument> decodeEditIfPossible(const std::optional<std::string> &text)
{
    if (!text) {
        return std::nullopt;
    }
    try {
        return decodeEdit(*text);
    } catch (const JsonError &) {
        return std::nullopt;
    }
}

void writeEdit(int folder, const EditDocument &document)
{
    try {
        files::writeAtomicallyAt(folder, kEditName, encode(document));
    } catch (const std::system_error &) {
        fail(RecordingLibraryErrorCase::CannotSave);
    } catch (const JsonError &) {
        fail(RecordingLibraryErrorCase::CannotSave);
    }
}

QByteArray cacheKey(const RecordingID &id)
{
    const auto &bytes = id.rawValue().bytes();
    return QByteArray(reinterpret_cast<const char *>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

constexpr int kPosterBox = 640;

// The poster of a movie opened through a held descriptor: the last frame at or before the
// time, upright, scaled down to fit the box. None when the movie yields no frame.
std::optional<ThumbnailImage> makePoster(int movie, double seconds)
{
    try {
        const std::string path = "/proc/self/fd/" + std::to_string(movie);
        const MovieSource source = MovieSource::open(path);
        if (source.videoTracks.empty()) {
            return std::nullopt;
        }
        const VideoTrack &track = source.videoTracks.front();
        FrameSource frames(source, track, PixelLayout::Bgra);
        const VideoFrame &frame = frames.frameAt(track.range.start + ticksFromSeconds(seconds));
        if (frame.isEmpty()) {
            return std::nullopt;
        }
        const double fit =
            std::min({1.0, double(kPosterBox) / frame.width, double(kPosterBox) / frame.height});
        const int width = std::max(1, int(std::lround(frame.width * fit)));
        const int height = std::max(1, int(std::lround(frame.height * fit)));
        const VideoFrame scaled = scaleFrame(frame, width, height);
        // Bgra bytes are ARGB words on little-endian machines; opaque pixels are the same
        // premultiplied.
        auto pixels = std::make_shared<std::vector<std::uint32_t>>(
            static_cast<std::size_t>(scaled.width) * static_cast<std::size_t>(scaled.height));
        for (int y = 0; y < scaled.height; ++y) {
            std::memcpy(pixels->data() + static_cast<std::size_t>(y) * scaled.width,
                        scaled.row(y),
                        static_cast<std::size_t>(scaled.width) * 4);
        }
        return ThumbnailImage{scaled.width, scaled.height, std::move(pixels)};
    } catch (const MediaError &) {
        return std::nullopt;
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
}

} // namespace

QCoro::Task<std::optional<ThumbnailImage>> FileRecordingStore::thumbnail(RecordingSummary summary,
                                                                         std::stop_token stop)
{
    const QByteArray key = cacheKey(summary.id);
    if (const ThumbnailImage *cached = m_thumbnails.object(key)) {
        co_return *cached;
    }
    if (stop.stop_requested()) {
        co_return std::nullopt;
    }
    auto movie = std::make_shared<UniqueFd>();
    try {
        const auto held = holdFolder(m_recordings, summary.id);
        if (!held) {
            co_return std::nullopt;
        }
        *movie = files::openRegularFileAt(held->folder.get(), kMovieName);
    } catch (const std::system_error &) {
        co_return std::nullopt;
    }
    // The request time comes from the listed duration, on a 1/600 s grid.
    double seconds = std::min(summary.duration * 0.5, 1.0);
    seconds = std::isfinite(seconds) && seconds > 0 ? std::round(seconds * 600) / 600 : 0;
    auto making = onThreadPool([movie, seconds] { return makePoster(movie->get(), seconds); });
    std::optional<ThumbnailImage> poster = co_await making;
    if (!poster || stop.stop_requested()) {
        co_return std::nullopt;
    }
    m_thumbnails.insert(key,
                        new ThumbnailImage(*poster),
                        qsizetype(poster->width) * poster->height * 4);
    co_return poster;
}

QCoro::Task<std::vector<RecordingSummary>> FileRecordingStore::recordings()
{
    std::vector<RecordingSummary> summaries;
    UniqueFd recordings;
    std::vector<FolderEntry> entries;
    try {
        recordings = files::openDirectory(m_recordings);
        entries = listFolder(recordings.get());
    } catch (const std::system_error &) {
        co_return summaries;
    }
    for (const FolderEntry &entry : entries) {
        const auto id = RecordingID::fromFolderName(entry.name);
        if (!id || !entry.isDirectory) {
            continue;
        }
        try {
            const UniqueFd folder = files::openDirectoryNoFollowAt(recordings.get(), entry.name);
            const HeaderDocument header = decodeHeader(readDocument(folder.get(), kHeaderName));
            if (header.version > kDocumentVersion) {
                continue;
            }
            // The listing reads the edit document whole and leaves its version alone.
            const auto edit = decodeEditIfPossible(readIfPresent(folder.get(), kEditName));
            summaries.push_back({*id,
                                 header.recordedAt,
                                 edit ? edit->updatedAt : header.recordedAt,
                                 header.duration,
                                 edit ? edit->name : std::nullopt});
        } catch (const std::system_error &) {
            continue;
        } catch (const JsonError &) {
            continue;
        }
    }
    std::stable_sort(summaries.begin(), summaries.end(), [](const auto &a, const auto &b) {
        return a.recordedAt > b.recordedAt;
    });
    co_return summaries;
}

QCoro::Task<EditProject> FileRecordingStore::project(RecordingID id)
{
    co_return co_await loadProject(id, true);
}

QCoro::Task<EditProject> FileRecordingStore::snapshot(RecordingID id)
{
    co_return co_await loadProject(id, false);
}

QCoro::Task<EditProject> FileRecordingStore::loadProject(RecordingID id, bool collectAssets)
{
    auto heldOrNone = holdFolder(m_recordings, id);
    if (!heldOrNone) {
        fail(RecordingLibraryErrorCase::Unavailable);
    }
    // Shared with the pool job below, which reads the evidence through the held folder.
    const auto held = std::make_shared<HeldFolder>(std::move(*heldOrNone));
    const int folder = held->folder.get();

    const auto headerText = readIfPresent(folder, kHeaderName);
    if (isNewer(headerText)) {
        fail(RecordingLibraryErrorCase::UnsupportedVersion);
    }
    if (!headerText) {
        fail(RecordingLibraryErrorCase::Unavailable);
    }
    HeaderDocument header;
    try {
        header = decodeHeader(*headerText);
    } catch (const JsonError &) {
        fail(RecordingLibraryErrorCase::Unavailable);
    }
    if (!entryExists(folder, kMovieName)) {
        fail(RecordingLibraryErrorCase::MissingFootage);
    }

    // A failing read is the file system's own failure and passes on unchanged.
    auto reading = onThreadPool([held] {
        const std::string text = readDocument(held->folder.get(), kEvidenceName);
        try {
            return decodeEvidence(text);
        } catch (const JsonError &) {
            throw RecordingLibraryError(RecordingLibraryErrorCase::MissingFootage);
        }
    });
    const EvidenceDocument evidence = co_await reading;
    if (evidence.version > kDocumentVersion) {
        fail(RecordingLibraryErrorCase::MissingFootage);
    }
    // Deleted (or replaced) meanwhile: the held folder may sit in the Trash by now.
    {
        const auto again = holdFolder(m_recordings, id);
        if (!again || again->name != held->name
            || files::identityOf(again->folder.get()) != files::identityOf(folder)
            || !entryExists(folder, kHeaderName)) {
            fail(RecordingLibraryErrorCase::Unavailable);
        }
    }

    const auto editText = readIfPresent(folder, kEditName);
    if (isNewer(editText)) {
        fail(RecordingLibraryErrorCase::UnsupportedVersion);
    }
    const auto edit = decodeEditIfPossible(editText);
    EditDecisions decisions = edit ? edit->decisions : EditDecisions::standard();

    if (auto *image = std::get_if<MovieBackground::Image>(&decisions.appearance.background.value)) {
        auto pixels =
            Layout::backgroundPixels(held->recordings.get(), held->name, image->image.asset());
        if (pixels) {
            image->image.setPixels(std::move(*pixels));
        } else {
            decisions.appearance.background = MovieBackground::purple();
        }
    }
    if (decisions.musicFile && !isContained(*decisions.musicFile)) {
        decisions.musicFile.reset();
    }
    if (collectAssets) {
        collectUnreferencedFiles(decisions, folder);
    }

    const RecordingSummary summary{id,
                                   header.recordedAt,
                                   edit ? edit->updatedAt : header.recordedAt,
                                   header.duration,
                                   edit ? edit->name : std::nullopt};
    const std::filesystem::path movie = m_recordings / held->name / kMovieName;
    co_return EditProject(summary,
                          DemoTake(movie, header.duration, evidence.evidence),
                          std::move(decisions));
}

void FileRecordingStore::save(const EditDecisions &edits, const RecordingID &id)
{
    const HeldFolder held = holdRecording(m_recordings, id);
    const int folder = held.folder.get();
    if (isNewer(readIfPresent(folder, kHeaderName))) {
        fail(RecordingLibraryErrorCase::UnsupportedVersion);
    }
    const auto editText = readIfPresent(folder, kEditName);
    if (isNewer(editText)) {
        fail(RecordingLibraryErrorCase::UnsupportedVersion);
    }
    const auto old = decodeEditIfPossible(editText);

    if (const auto *image =
            std::get_if<MovieBackground::Image>(&edits.appearance.background.value)) {
        const auto file = Layout::assetName(image->image.asset());
        if (!file) {
            fail(RecordingLibraryErrorCase::MissingAsset);
        }
        // A picture is written once, under a name of its own, and never rewritten.
        if (!pathExists(folder, *file)) {
            const auto &pixels = image->image.pixels();
            // Without bytes there is nothing to write: an empty file would stand for it.
            if (pixels.empty()) {
                fail(RecordingLibraryErrorCase::MissingAsset);
            }
            try {
                files::writeAtomicallyAt(
                    folder,
                    *file,
                    std::string_view(reinterpret_cast<const char *>(pixels.data()), pixels.size()));
            } catch (const std::system_error &) {
                fail(RecordingLibraryErrorCase::CannotSave);
            }
        }
    }
    writeEdit(folder,
              EditDocument{kDocumentVersion,
                           old ? old->name : std::nullopt,
                           std::chrono::system_clock::now(),
                           edits});
}

void FileRecordingStore::rename(const RecordingID &id, const std::optional<std::string> &name)
{
    const HeldFolder held = holdRecording(m_recordings, id);
    const int folder = held.folder.get();
    const auto editText = readIfPresent(folder, kEditName);
    // Never overwrite a newer document. Reporting success here would let the name change
    // silently vanish, so this fails as save does.
    if (isNewer(editText)) {
        fail(RecordingLibraryErrorCase::UnsupportedVersion);
    }
    const auto old = decodeEditIfPossible(editText);
    writeEdit(folder,
              EditDocument{kDocumentVersion,
                           name,
                           std::chrono::system_clock::now(),
                           old ? old->decisions : EditDecisions::standard()});
}

void FileRecordingStore::deleteRecording(const RecordingID &id)
{
    const HeldFolder held = holdRecording(m_recordings, id);
    if (!moveToTrash(m_recordings / held.name)) {
        fail(RecordingLibraryErrorCase::CannotSave);
    }
    m_thumbnails.remove(cacheKey(id));
}

} // namespace kestio
