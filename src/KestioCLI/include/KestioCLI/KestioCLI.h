#pragma once

#include <KestioControl/ControlReply.h>

#include <filesystem>
#include <string_view>

namespace kestio {

// The entry of the kestio tool: one run turns its words into the usage text, an install
// or one request to the studio of the bundle that contains the executable, writes one
// JSON reply and returns the exit status (0, 1, or 2 for "invalid_arguments"). Runs on
// the main thread, which it blocks for the exchange with the studio; owns nothing
// between runs.
class KestioCLI
{
public:
    // 745 characters, no final newline; the help print adds one.
    static const std::string_view kUsage;

    static int main(int argc, char **argv);

    // The studio bundle that holds the running executable as Contents/Helpers/KestioCLI.
    // Throws ControlFailure "host_not_found".
    static std::filesystem::path bundledApplication();
    // The same checks for a given executable path, links already resolved.
    static std::filesystem::path bundleContaining(const std::filesystem::path &executable);

    // Writes the reply's bytes, then a newline, to `out`; a failure's line to `error`.
    // Returns the exit status. When `out` cannot take the reply, says so on `error` and
    // returns 1.
    static int writeReply(const ControlReply &reply, int out, int error);
};

} // namespace kestio
