// Feeds arbitrary bytes to the tool's reply decoder: it must answer with a reply that
// keeps the input bytes, or a ControlFailure.
#include <KestioControl/ControlFailure.h>
#include <KestioControl/ControlReply.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    try {
        const kestio::ControlReply reply = kestio::ControlReply::decode(bytes);
        if (reply.data() != bytes) {
            std::abort();
        }
        if (reply.error()) {
            // A failure read back must write again without losing its fields.
            const kestio::ControlReply again = kestio::ControlReply::failure(*reply.error());
            if (kestio::ControlReply::decode(again.data()).error() != reply.error()) {
                std::abort();
            }
        }
    } catch (const kestio::ControlFailure &) {
    }
    return 0;
}
