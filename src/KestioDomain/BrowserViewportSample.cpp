#include "KestioDomain/BrowserViewportSample.h"

namespace kestio {

BrowserViewportSample::BrowserViewportSample(double time,
                                             std::optional<Rect> rect,
                                             std::vector<Rect> chromeRects)
    : m_time(time)
    , m_rect(rect && !rect->isEmpty() ? rect : std::nullopt)
    , m_chromeRects(std::move(chromeRects))
{}

bool rectsEqualStandardized(const Rect &a, const Rect &b)
{
    if (a.isNull() || b.isNull()) {
        return a.isNull() && b.isNull();
    }
    const Rect sa = a.standardized();
    const Rect sb = b.standardized();
    return sa.origin == sb.origin && sa.size == sb.size;
}

bool operator==(const BrowserViewportSample &a, const BrowserViewportSample &b)
{
    if (!(a.m_time == b.m_time)) {
        return false;
    }
    if (a.m_rect.has_value() != b.m_rect.has_value()) {
        return false;
    }
    if (a.m_rect && !rectsEqualStandardized(*a.m_rect, *b.m_rect)) {
        return false;
    }
    if (a.m_chromeRects.size() != b.m_chromeRects.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.m_chromeRects.size(); ++i) {
        if (!rectsEqualStandardized(a.m_chromeRects[i], b.m_chromeRects[i])) {
            return false;
        }
    }
    return true;
}

} // namespace kestio
