#pragma once

#include <KestioMedia/VideoFrame.h>

namespace kestio {

// A frame resized to width × height with bicubic filtering, the axes scaled independently;
// the frame itself when the size is already that or either size is not positive.
// Stateless; any thread.
VideoFrame scaleFrame(const VideoFrame &frame, int width, int height);

} // namespace kestio
