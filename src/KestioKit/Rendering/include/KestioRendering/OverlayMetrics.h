#pragma once

namespace kestio {

// The five overlay sizes of an output frame, in output pixels, shared by the key
// captions and the subtitle cards. A plain value.
struct OverlayMetrics
{
    double margin = 0;      // strip's distance from the left and bottom edges
    double fontSize = 0;    // type size of key captions and subtitles
    double spacing = 0;     // gap between badges, rows, and the row and the card
    double badgeHeight = 0; // height of one key-caption badge
    double maxWidth = 0;    // widest row of badges and widest subtitle block

    static OverlayMetrics forSize(double width, double height);

    friend bool operator==(const OverlayMetrics &, const OverlayMetrics &) = default;
};

} // namespace kestio
