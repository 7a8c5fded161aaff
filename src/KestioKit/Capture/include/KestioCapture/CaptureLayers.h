#pragma once

#include <KestioCapture/CaptureWindowState.h>

#include <QImage>

#include <optional>

namespace kestio {

// Lays the recorded source's picture and the additional application's picture into one
// frame in their on-screen order. Pure functions; any thread.
namespace CaptureLayers {

// The base where neither picture covers the canvas: grey 0.13, that is 33 of 255.
inline constexpr int baseGrey = 33;

// Paints the composition into `into` (premultiplied ARGB of the primary's size).
void compose(QImage &into,
             const QImage &primary,
             const QImage *target,
             const CaptureWindowState &state);

// The same into a new image of the primary's size.
QImage compose(const QImage &primary, const QImage *target, const CaptureWindowState &state);

} // namespace CaptureLayers

} // namespace kestio
