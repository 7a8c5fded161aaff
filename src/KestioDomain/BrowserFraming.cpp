#include "KestioDomain/BrowserFraming.h"

#include "KestioDomain/DemoTake.h"
#include "KestioDomain/TimeGrid.h"
#include "RectMetrics.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestio {

using detail::rectHeight;
using detail::rectWidth;

bool BrowserFraming::shows(Point capturedPoint) const
{
    if (page.isEmpty() || !page.containsClosed(capturedPoint)) {
        return false;
    }
    return std::none_of(chromeRects.begin(), chromeRects.end(), [&](const Rect &chrome) {
        return chrome.contains(capturedPoint);
    });
}

Rect BrowserFraming::sourceBounds(const Rect &content) const
{
    if (page.isEmpty()) {
        return content;
    }
    const double sx = rectWidth(placement) * rectWidth(content) / rectWidth(page);
    const double sy = rectHeight(placement) * rectHeight(content) / rectHeight(page);
    return {placement.minX() * rectWidth(content) + content.minX() - sx * page.minX(),
            placement.minY() * rectHeight(content) + content.minY() - sy * page.minY(),
            sx,
            sy};
}

BrowserFramingTrack::BrowserFramingTrack(const DemoTake &take)
    : BrowserFramingTrack(take.browserViewports, take.browserOnDisplay)
{}

BrowserFramingTrack::BrowserFramingTrack(std::vector<BrowserViewportSample> samples, bool onDisplay)
    : m_onDisplay(onDisplay)
{
    std::erase_if(samples, [](const BrowserViewportSample &s) { return !std::isfinite(s.time()); });
    std::stable_sort(samples.begin(),
                     samples.end(),
                     [](const BrowserViewportSample &a, const BrowserViewportSample &b) {
                         return a.time() < b.time();
                     });
    m_samples = std::move(samples);
    m_times.reserve(m_samples.size());
    m_pageIndex.reserve(m_samples.size());
    std::ptrdiff_t latestPage = -1;
    for (std::size_t i = 0; i < m_samples.size(); ++i) {
        m_times.push_back(m_samples[i].time());
        if (m_samples[i].rect()) {
            latestPage = static_cast<std::ptrdiff_t>(i);
            if (!m_firstPage) {
                m_firstPage = m_samples[i].rect();
            }
        }
        m_pageIndex.push_back(latestPage);
    }
}

Size BrowserFramingTrack::outputFraction() const
{
    if (m_onDisplay || !m_firstPage) {
        return {1, 1};
    }
    return {rectWidth(*m_firstPage), rectHeight(*m_firstPage)};
}

BrowserFraming BrowserFramingTrack::frame(double sourceTime) const
{
    if (!m_firstPage) {
        return BrowserFraming::original();
    }
    const std::ptrdiff_t i = lastIndexAtOrBefore(m_times, sourceTime);
    if (m_onDisplay) {
        BrowserFraming framing;
        if (i >= 0) {
            framing.chromeRects = m_samples[static_cast<std::size_t>(i)].chromeRects();
        }
        return framing;
    }
    const std::ptrdiff_t pageAt = i >= 0 ? m_pageIndex[static_cast<std::size_t>(i)] : -1;
    const Rect page =
        pageAt >= 0 ? *m_samples[static_cast<std::size_t>(pageAt)].rect() : *m_firstPage;
    const double rw = rectWidth(page) / rectWidth(*m_firstPage);
    const double rh = rectHeight(page) / rectHeight(*m_firstPage);
    const double m = 1 / maxIgnoringNaN(rw, rh);
    const double width = rw * m;
    const double height = rh * m;
    BrowserFraming framing;
    framing.page = page;
    framing.placement = {(1 - width) / 2, (1 - height) / 2, width, height};
    return framing;
}

} // namespace kestio
