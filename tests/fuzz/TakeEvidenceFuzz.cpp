// Feeds arbitrary bytes to the take evidence reader: it must yield evidence or a JsonError,
// and evidence it reads must write and read back to itself.
#include <KestioDomain/DemoTake.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    try {
        const kestio::TakeEvidence evidence =
            kestio::takeEvidenceFromJson(kestio::parseJson(bytes));
        const std::string text = kestio::writeJson(kestio::toJson(evidence));
        const kestio::TakeEvidence reread = kestio::takeEvidenceFromJson(kestio::parseJson(text));
        if (!(reread == evidence) || kestio::writeJson(kestio::toJson(reread)) != text) {
            std::abort();
        }
    } catch (const kestio::JsonError &) {
    }
    return 0;
}
