#include "ControlJson.h"
#include "KestioControl/ControlRequest.h"

#include <KestioControl/ControlFailure.h>

#include <array>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

namespace kestio {

namespace {

using Names = std::set<std::string>;

struct CommandRule
{
    std::string_view command;
    std::vector<std::string> names;
};

// The single list of control commands and their argument names. "project.music" and
// "project.export" have a variable part and are handled before this table.
const std::array<CommandRule, 11> &fixedCommands()
{
    static const std::array<CommandRule, 11> kTable{{
        {"handshake", {}},
        {"capabilities", {}},
        {"sources", {}},
        {"music.list", {}},
        {"record.start", {"session", "source"}},
        {"record.status", {"id"}},
        {"record.stop", {"id"}},
        {"project.inspect", {"id"}},
        {"project.open", {"id"}},
        {"project.frame", {"id", "sourceAt", "out"}},
        {"project.edit", {"id", "base", "edits"}},
    }};
    return kTable;
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isUuid(std::string_view text)
{
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? text[i] != '-' : !isHex(text[i])) {
            return false;
        }
    }
    return true;
}

// strtod in the C locale, whatever LC_NUMERIC the process has set.
bool isSeconds(const std::string &text)
{
    static const locale_t kCLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (text.empty()) {
        return false;
    }
    switch (text.front()) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
        return false;
    default:
        break;
    }
    char *end = nullptr;
    const double value = strtod_l(text.c_str(), &end, kCLocale);
    if (end != text.c_str() + text.size()) {
        return false;
    }
    return std::isfinite(value) && !(value < 0);
}

bool isAbsolutePath(std::string_view text)
{
    return !text.empty() && text.front() == '/';
}

// The text after the last full stop of the last component is "gif" in any case. A
// component that only begins with a full stop, or an empty last component (a path
// ending in "/"), has no extension.
bool hasGifExtension(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = last.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return false;
    }
    const std::string_view extension = last.substr(dot + 1);
    if (extension.size() != 3) {
        return false;
    }
    const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return lower(extension[0]) == 'g' && lower(extension[1]) == 'i' && lower(extension[2]) == 'f';
}

bool isEditObject(std::string_view text)
{
    if (text.size() > ControlRequest::kMaxEditSize) {
        return false;
    }
    const auto parsed = detail::parseControlJson(text);
    return parsed && parsed->is_object();
}

const std::string *find(const std::map<std::string, std::string> &arguments, const char *name)
{
    const auto it = arguments.find(name);
    return it == arguments.end() ? nullptr : &it->second;
}

Names expectedNames(const ControlRequest &request)
{
    const auto &args = request.arguments;
    if (request.command == "project.music") {
        std::vector<std::string> present;
        for (const char *name : {"file", "track", "remove"}) {
            if (args.count(name) != 0) {
                present.emplace_back(name);
            }
        }
        if (present.size() != 1) {
            throw ControlFailure::usage(
                "Choose exactly one of --file AUDIO, --track UUID or --remove.");
        }
        if (present.front() == "remove" && args.at("remove") != "true") {
            throw ControlFailure::usage("Use --remove to clear the music.");
        }
        if (present.front() == "track" && !isUuid(args.at("track"))) {
            throw ControlFailure::usage("Track must be a valid UUID.");
        }
        return {"id", "base", present.front()};
    }
    if (request.command == "project.export") {
        const std::string *gifSeconds = find(args, "gifSeconds");
        if (gifSeconds == nullptr) {
            return {"id", "revision", "out"};
        }
        const std::string *out = find(args, "out");
        if (out == nullptr || !hasGifExtension(*out)
            || (*gifSeconds != "5" && *gifSeconds != "10" && *gifSeconds != "15")) {
            throw ControlFailure::usage("Use --gif-seconds 5, 10 or 15 only with a .gif output.");
        }
        return {"id", "revision", "out", "gifSeconds"};
    }
    for (const CommandRule &rule : fixedCommands()) {
        if (rule.command == request.command) {
            return {rule.names.begin(), rule.names.end()};
        }
    }
    throw ControlFailure::usage("Unknown command " + request.command + ".");
}

} // namespace

void ControlRequest::validate() const
{
    if (version != kProtocolVersion) {
        throw ControlFailure::incompatibleVersion();
    }
    const Names expected = expectedNames(*this);
    const auto invalid = [this] {
        return ControlFailure::usage("Invalid arguments for " + command + ".");
    };
    if (arguments.size() != expected.size()) {
        throw invalid();
    }
    for (const auto &[name, value] : arguments) {
        if (expected.count(name) == 0) {
            throw invalid();
        }
    }
    for (const auto &[name, value] : arguments) {
        if (value.empty() || value.find('\0') != std::string::npos) {
            throw invalid();
        }
    }
    const std::string *identifier = find(arguments, "session");
    if (identifier == nullptr) {
        identifier = find(arguments, "id");
    }
    if (identifier != nullptr && !isUuid(*identifier)) {
        throw ControlFailure::usage("A valid UUID is required.");
    }
    if (const std::string *sourceAt = find(arguments, "sourceAt");
        sourceAt && !isSeconds(*sourceAt)) {
        throw ControlFailure::usage("Source time must be a finite, nonnegative number of seconds.");
    }
    if (const std::string *out = find(arguments, "out"); out && !isAbsolutePath(*out)) {
        throw ControlFailure::usage("Output path must be absolute.");
    }
    if (const std::string *file = find(arguments, "file"); file && !isAbsolutePath(*file)) {
        throw ControlFailure::usage("Audio file path must be absolute.");
    }
    if (const std::string *edits = find(arguments, "edits"); edits && !isEditObject(*edits)) {
        throw ControlFailure::usage("The edit file must contain a UTF-8 JSON object of at most "
                                    + std::to_string(kMaxEditSize) + " bytes.");
    }
}

} // namespace kestio
