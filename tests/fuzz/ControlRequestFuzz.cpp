// Feeds arbitrary bytes to the studio's request decoder: it must answer with a request
// or a ControlFailure, and a decoded request must encode and decode to itself.
#include <KestioControl/ControlFailure.h>
#include <KestioControl/ControlRequest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    try {
        const kestio::ControlRequest request = kestio::ControlRequest::decode(bytes);
        if (!(kestio::ControlRequest::decode(request.encoded()) == request)) {
            std::abort();
        }
    } catch (const kestio::ControlFailure &) {
    }
    return 0;
}
