#pragma once

namespace kestio {

// Which half of the editor's inspector is shown: the whole recording, or the selected speed
// section, zoom or subtitle. Owned by the editing screen.
enum class InspectorScope {
    Global,
    Segment,
};

} // namespace kestio
