#pragma once

#include <KestioDomain/Failure.h>

#include <stop_token>

namespace kestio {

// The failure of an asynchronous operation that was abandoned: its stop was requested,
// or the state it worked for is no longer current. Distinct from every failure of the
// design's interfaces, so callers can tell "nothing happened" from "it went wrong".
class CancellationError : public Failure
{
public:
    CancellationError()
        : Failure("The operation was cancelled.")
    {}
};

// Throws CancellationError once a stop has been requested through the token.
inline void throwIfStopRequested(const std::stop_token &token)
{
    if (token.stop_requested()) {
        throw CancellationError();
    }
}

} // namespace kestio
