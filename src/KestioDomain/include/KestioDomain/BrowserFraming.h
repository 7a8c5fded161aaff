#pragma once

#include <KestioDomain/BrowserViewportSample.h>
#include <KestioDomain/Geometry.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace kestio {

struct DemoTake;

// Which part of the captured frame a movie frame shows when browser chrome is hidden: the
// web page cut out of the frame, where it goes inside the content rectangle, and the chrome
// to hide. A plain value that owns its chrome list, computed per frame and read from any
// thread.
struct BrowserFraming
{
    // In captured-frame coordinates; an empty page means the framing has no page.
    Rect page = Rect::unitCanvas();
    // In coordinates of the content rectangle the page is drawn into.
    Rect placement = Rect::unitCanvas();
    // In captured-frame coordinates.
    std::vector<Rect> chromeRects;

    // The whole frame, unchanged.
    static BrowserFraming original() { return {}; }

    // Whether a captured-frame point stays visible: on the page (every edge counts) and on
    // no chrome rectangle (maximum edges left out).
    bool shows(Point capturedPoint) const;
    // The canvas rectangle the whole captured frame is drawn into so that the page lands on
    // the placement inside `content`.
    Rect sourceBounds(const Rect &content) const;

    friend bool operator==(const BrowserFraming &, const BrowserFraming &) = default;
};

// The browser framing in force at each source time of one take, from its viewport samples.
// Built once with the timeline on the main thread, immutable afterwards, read from any
// thread. Owns copies of the samples.
class BrowserFramingTrack final
{
public:
    // A track without samples: every framing is original, the output keeps the whole frame.
    BrowserFramingTrack() = default;
    explicit BrowserFramingTrack(const DemoTake &take);
    // Samples with a non-finite time are dropped; the rest are sorted by time, stably.
    BrowserFramingTrack(std::vector<BrowserViewportSample> samples, bool onDisplay);

    // The share of the captured width and height that the output movie keeps.
    Size outputFraction() const;
    BrowserFraming frame(double sourceTime) const;

    const std::vector<BrowserViewportSample> &samples() const { return m_samples; }
    const std::vector<double> &times() const { return m_times; }
    bool onDisplay() const { return m_onDisplay; }
    // The page of the earliest sample that found one.
    const std::optional<Rect> &firstPage() const { return m_firstPage; }

private:
    std::vector<BrowserViewportSample> m_samples;
    std::vector<double> m_times;
    // For each sample, the index of the latest sample at or before it that found a page (-1
    // for none), so a frame never walks back over a long stretch without a page.
    std::vector<std::ptrdiff_t> m_pageIndex;
    bool m_onDisplay = false;
    std::optional<Rect> m_firstPage;
};

} // namespace kestio
