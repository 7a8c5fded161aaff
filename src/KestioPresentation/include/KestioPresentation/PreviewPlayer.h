#pragma once

namespace kestio {

// The rendered edited movie ready for playback, as the media side hands it over inside a
// MoviePreview. Opaque to the controller.
class PreviewItem
{
public:
    virtual ~PreviewItem() = default;
};

// The player of the preview movie that the controller drives and the editor shows.
// Main thread only. Built over a PreviewItem by the preview render.
class PreviewPlayer
{
public:
    // A periodic-time or end-of-movie observer the player handed out.
    using Observer = int;

    virtual ~PreviewPlayer() = default;

    virtual void pause() = 0;
    // Unknown or already removed observers are ignored.
    virtual void removeObserver(Observer observer) = 0;
};

} // namespace kestio
