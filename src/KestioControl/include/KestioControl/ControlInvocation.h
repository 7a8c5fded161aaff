#pragma once

#include <KestioControl/ControlRequest.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace kestio {

// What one command line of the kestio tool asks for: its usage text, its installer
// with the words after "install", or one validated request for the studio. `parse` is
// the tool's command-line parser: it makes relative paths absolute, reads the edit file
// of "project edit", and throws ControlFailure. Pure apart from that one read; any
// thread.
struct ControlInvocation
{
    struct Help
    {
        friend bool operator==(const Help &, const Help &) = default;
    };
    struct Install
    {
        std::vector<std::string> words;
        friend bool operator==(const Install &, const Install &) = default;
    };
    struct Host
    {
        ControlRequest request;
        friend bool operator==(const Host &, const Host &) = default;
    };

    std::variant<Help, Install, Host> action;

    friend bool operator==(const ControlInvocation &, const ControlInvocation &) = default;

    // `words` are the process arguments without the program; `directory` is the
    // absolute working directory against which relative paths are resolved.
    static ControlInvocation parse(std::vector<std::string> words,
                                   const std::filesystem::path &directory);
};

void PrintTo(const ControlInvocation &invocation, std::ostream *out);

} // namespace kestio
