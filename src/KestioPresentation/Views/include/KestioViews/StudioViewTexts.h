#pragma once

#include <span>

namespace kestio {

// Every text key the views themselves look up, for the check that each interface table
// holds them all.
std::span<const char *const> studioViewTextKeys();

} // namespace kestio
