// Feeds arbitrary bytes to the capture token reader, as an agent's "source" argument: it
// must answer with a selection or the "invalid_source" failure, and the token of a read
// selection must read back to it.
#include <KestioAppCore/SourceTokens.h>
#include <KestioControl/ControlFailure.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>

namespace {

// The token that names a selection again, as "sources" writes it.
kestio::CaptureToken tokenOf(const kestio::RecordingSelection &selection)
{
    kestio::CaptureToken token;
    token.display = selection.displayID;
    token.pid = selection.expectedOwnerPID;
    token.bundle = selection.expectedBundleIdentifier;
    if (const auto *window =
            std::get_if<kestio::RecordingPrimary::Window>(&selection.primary.value)) {
        token.type = "window";
        token.window = window->windowID;
    } else if (std::holds_alternative<kestio::RecordingPrimary::Application>(
                   selection.primary.value)) {
        token.type = "application";
    } else {
        token.type = "display";
    }
    return token;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // An input that begins with byte 1 is the JSON behind a token, so mutations reach the
    // JSON reader as often as the Base64 reader.
    std::string text(reinterpret_cast<const char *>(data), size);
    if (size > 0 && data[0] == 1) {
        text = kestio::base64Encoded(text.substr(1));
    }
    try {
        const kestio::RecordingSelection selection = kestio::CaptureToken::parse(text);
        if (selection.additionalAppPID
            || !(kestio::CaptureToken::parse(tokenOf(selection).text()) == selection)) {
            std::abort();
        }
    } catch (const kestio::ControlFailure &failure) {
        if (failure.code() != "invalid_source" || failure.recovery()) {
            std::abort();
        }
    }
    return 0;
}
