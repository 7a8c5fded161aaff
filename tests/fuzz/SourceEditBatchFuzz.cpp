// Feeds arbitrary text to the agent edit-batch reader and applies what reads against a take
// with stored items, checking that applying never breaks the decisions it returns.
#include <KestioDomain/EditDecisions.h>
#include <KestioDomain/Json.h>
#include <KestioDomain/SourceEditBatch.h>
#include <KestioDomain/Uuid.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

const kestio::EditDecisions &stored()
{
    static const kestio::EditDecisions decisions = [] {
        kestio::EditDecisions d = kestio::EditDecisions::standard();
        d.deletions = {{1, 2}};
        d.zoomSegments = {kestio::ZoomSegment(kestio::Uuid::random(), {3, 4})};
        d.subtitles = {kestio::SubtitleSegment(kestio::Uuid::random(), {5, 6}, "a")};
        return d;
    }();
    return decisions;
}

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The control protocol never passes more than this.
    if (size > 262144) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    try {
        const kestio::SourceEditBatch batch = kestio::SourceEditBatch::fromJsonText(text);
        const kestio::EditDecisions result = batch.applying(stored(), 10);
        for (std::size_t i = 0; i < result.deletions.size(); ++i) {
            check(result.deletions[i].lower < result.deletions[i].upper);
            check(i == 0 || result.deletions[i - 1].upper < result.deletions[i].lower);
        }
        for (const kestio::ZoomSegment &zoom : result.zoomSegments) {
            check(zoom.sourceRange().lower <= zoom.sourceRange().upper);
            check(!zoom.depth() || (*zoom.depth() >= 1 && *zoom.depth() <= 4));
        }
        check(!result.subtitles.empty());
        // Whatever a batch adds must still write as a document.
        kestio::writeJson(kestio::toJson(result));
    } catch (const kestio::JsonError &) {
    } catch (const kestio::SourceEditBatch::Invalid &) {
    }
    return 0;
}
