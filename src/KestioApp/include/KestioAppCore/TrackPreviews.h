#pragma once

#include <KestioViews/TrackPreview.h>

#include <filesystem>
#include <memory>

namespace kestio {

// The music sheet's listening preview over the renderer's track player.
std::unique_ptr<TrackPreview> makeTrackPreview(const std::filesystem::path &path);

} // namespace kestio
