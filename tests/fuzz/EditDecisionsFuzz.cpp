// Feeds arbitrary bytes to the edit decisions reader: it must yield decisions or a JsonError,
// and decisions it reads must write and read back to themselves with the same sorted text,
// which is what the edit revision hashes.
#include <KestioDomain/EditDecisions.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    try {
        const kestio::EditDecisions decisions =
            kestio::editDecisionsFromJson(kestio::parseJson(bytes));
        const std::string sorted =
            kestio::writeJson(kestio::toJson(decisions), kestio::JsonKeyOrder::Sorted);
        const kestio::EditDecisions reread = kestio::editDecisionsFromJson(
            kestio::parseJson(kestio::writeJson(kestio::toJson(decisions))));
        if (!(reread == decisions)
            || kestio::writeJson(kestio::toJson(reread), kestio::JsonKeyOrder::Sorted) != sorted) {
            std::abort();
        }
    } catch (const kestio::JsonError &) {
    }
    return 0;
}
