#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

// The strict JSON text core shared by the documents and the control channel: free
// functions, any thread, no state.
//
// Writing: compact, raw UTF-8, "/" written as "\/", numbers in shortest round-trip form
// without a trailing ".0" (except "-0.0", which keeps its sign; an exponent above 2^54 and
// below 1e-4), non-finite numbers, binary values and trees nested deeper than
// kJsonTextMaxDepth refused. Reading: strict and over the whole text (a NUL byte is no
// end); duplicate keys, numbers that overflow to infinity, invalid UTF-8 and nesting
// deeper than kJsonTextMaxDepth are refused.
namespace kestio {

enum class JsonTextFault {
    NonFiniteNumber,
    BinaryValue,
    InvalidUtf8,
    Syntax,
    NumberOutOfRange,
    DuplicateKey,
    // Arrays and objects nested deeper than kJsonTextMaxDepth.
    TooDeep,
};

// Far deeper than any document or message Kestio writes; bounds the reader's and the
// writer's work per level and keeps hostile text from exhausting the stack.
inline constexpr std::size_t kJsonTextMaxDepth = 512;

// Text that cannot be written or read; callers translate it into their own failures.
class JsonTextError : public std::runtime_error
{
public:
    JsonTextError(JsonTextFault fault, const std::string &message)
        : std::runtime_error(message)
        , m_fault(fault)
    {}

    JsonTextFault fault() const { return m_fault; }

private:
    JsonTextFault m_fault;
};

enum class JsonTextKeyOrder {
    Declared,
    // By key at every level, for hashes and tokens.
    Sorted,
};

enum class JsonTextInvalidUtf8 {
    // Each invalid byte becomes U+FFFD.
    Replace,
    // Throws JsonTextError with JsonTextFault::InvalidUtf8.
    Refuse,
};

// Shortest text that reads back to the same double, -0 included: decimal for magnitudes
// from 1e-4 up to 2^54, otherwise d.ddde+XX. Throws JsonTextError for NaN and infinities.
std::string formatJsonTextNumber(double value);

std::string writeJsonText(const nlohmann::ordered_json &value,
                          JsonTextKeyOrder order,
                          JsonTextInvalidUtf8 invalidUtf8);

nlohmann::ordered_json parseJsonText(std::string_view text);

bool isValidUtf8(std::string_view text);

} // namespace kestio
