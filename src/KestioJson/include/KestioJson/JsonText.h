#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

// The strict JSON text core shared by the documents and the control channel: free
// functions, any thread, no state.
//
// Writing: compact, raw UTF-8, "/" written as "\/", numbers in shortest round-trip form
// without a trailing ".0" (an exponent at or above 2^54 and below 1e-4), non-finite
// numbers and binary values refused. Reading: strict; duplicate keys, numbers that
// overflow to infinity and invalid UTF-8 are refused.
namespace kestio {

enum class JsonTextFault {
    NonFiniteNumber,
    BinaryValue,
    InvalidUtf8,
    Syntax,
    NumberOutOfRange,
    DuplicateKey,
};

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

// Shortest text that reads back to the same double: decimal for exponents -5 < e < 16,
// otherwise d.ddde+XX. Throws JsonTextError for NaN and infinities.
std::string formatJsonTextNumber(double value);

std::string writeJsonText(const nlohmann::ordered_json &value,
                          JsonTextKeyOrder order,
                          JsonTextInvalidUtf8 invalidUtf8);

nlohmann::ordered_json parseJsonText(std::string_view text);

bool isValidUtf8(std::string_view text);

} // namespace kestio
