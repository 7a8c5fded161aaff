#pragma once

#include <string>

// A seam for tests only: replaces how the recording store reads a background picture from
// its folder (a held descriptor and a file name), so a passing read failure (EIO, EMFILE)
// can be driven. The function throws std::system_error as the file primitives do. Set it
// before the code under test runs and restore it afterwards (nullptr for the real read);
// it is not synchronized.
namespace kestio::detail {

using PictureReadFunction = std::string (*)(int folder, const std::string &name);

void setPictureReadForTesting(PictureReadFunction function);

} // namespace kestio::detail
