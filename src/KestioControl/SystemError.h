#pragma once

#include <cstring>
#include <string>

namespace kestio::detail {

// The system's text for an errno value; thread-safe, unlike strerror.
inline std::string systemErrorText(int errorNumber)
{
    const char *text = ::strerrordesc_np(errorNumber);
    return text != nullptr ? text : "Unknown error " + std::to_string(errorNumber);
}

} // namespace kestio::detail
