#pragma once

#include <KestioDomain/Geometry.h>
#include <KestioDomain/Json.h>

#include <optional>
#include <vector>

// Where a recorded browser's web page and its own chrome lay inside the captured frame at one
// source time, normalized to the unit canvas. A plain value made by capture and read by the
// browser framing.
namespace kestio {

class BrowserViewportSample final
{
public:
    BrowserViewportSample() = default;
    // An empty page rectangle (zero width or height, or the null rectangle) is stored as
    // none; nothing else is normalized.
    BrowserViewportSample(double time, std::optional<Rect> rect, std::vector<Rect> chromeRects);

    double time() const { return m_time; }
    const std::optional<Rect> &rect() const { return m_rect; }
    const std::vector<Rect> &chromeRects() const { return m_chromeRects; }

    // Times by value (NaN never equal), rectangles as standardized rectangles, chrome lists in
    // order.
    friend bool operator==(const BrowserViewportSample &a, const BrowserViewportSample &b);

private:
    double m_time = 0;
    std::optional<Rect> m_rect;
    std::vector<Rect> m_chromeRects;
};

// Equal position and size after standardizing; two null rectangles are equal.
bool rectsEqualStandardized(const Rect &a, const Rect &b);

// "rect" is written only when present; "chromeRects" always. The reader throws JsonError.
Json toJson(const BrowserViewportSample &sample);
BrowserViewportSample browserViewportSampleFromJson(const Json &json);

} // namespace kestio
