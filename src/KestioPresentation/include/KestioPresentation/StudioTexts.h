#pragma once

#include <span>

namespace kestio {

// Every key of the interface texts the studio controller makes outside the views (titles,
// prompts, notices, alerts, source names) and of the failure texts it shows; the English
// table holds each of them.
std::span<const char *const> studioTextKeys();

} // namespace kestio
