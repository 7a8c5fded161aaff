#pragma once

#include <KestioDomain/InteractionSample.h>

#include <optional>
#include <string_view>

// The shape of the X server's current cursor, without the accessibility bus: by the name
// XFixes reports for it, else by comparing its image byte for byte with the cursor
// theme's images of the hand and I-beam names. Main thread (the caller's X connection);
// the theme images are loaded once per size.
namespace kestio::SystemCursorShape {

// Hand or I-beam; none for the arrow and every other cursor, and without a server.
std::optional<DemoCursorShape> current();
// The shape a cursor name stands for.
std::optional<DemoCursorShape> shapeForName(std::string_view name);

} // namespace kestio::SystemCursorShape
