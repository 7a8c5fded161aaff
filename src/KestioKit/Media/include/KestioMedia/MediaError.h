#pragma once

#include <stdexcept>
#include <string>

namespace kestio {

// A failure of the media layer: opening, decoding, encoding or writing a movie. Its text is
// the library's own description with what was being done; callers above the media layer
// pass it on as the platform's failure.
class MediaError : public std::runtime_error
{
public:
    explicit MediaError(const std::string &description)
        : std::runtime_error(description)
    {}

    std::string description() const { return what(); }
};

} // namespace kestio
