#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace kestio {

// One control request: a protocol version, a dotted command name and its string
// arguments. A plain value; encoding and decoding validate it (command table, argument
// names and forms) and throw ControlFailure. Pure, usable on any thread.
struct ControlRequest
{
    static constexpr std::int64_t kProtocolVersion = 1;
    // Largest request and reply text, inclusive.
    static constexpr std::size_t kMaxMessageSize = 1048576;
    // Largest text of the "edits" argument, inclusive.
    static constexpr std::size_t kMaxEditSize = 262144;

    std::int64_t version = kProtocolVersion;
    std::string command;
    std::map<std::string, std::string> arguments;

    ControlRequest() = default;
    // Version 1; checks nothing.
    ControlRequest(std::string name, std::map<std::string, std::string> values = {});

    friend bool operator==(const ControlRequest &, const ControlRequest &) = default;

    // Throws the failure of the first rule broken: the version, then the command and
    // its arguments.
    void validate() const;

    // Validates, then writes the wire text (at most kMaxMessageSize bytes).
    std::string encoded() const;

    // Checks the size on the raw bytes, parses, then validates.
    static ControlRequest decode(std::string_view bytes);
};

void PrintTo(const ControlRequest &request, std::ostream *out);

} // namespace kestio
