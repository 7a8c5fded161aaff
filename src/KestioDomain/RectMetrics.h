#pragma once

#include <KestioDomain/Geometry.h>

#include <cmath>

// Rectangle measures taken the way Core Graphics takes them: the width is the stored width
// made positive, not maxX - minX, and the middle is minX + width / 2. The camera and the
// projection compare crops exactly, so they read sizes back bit for bit.
namespace kestio::detail {

inline double rectWidth(const Rect &r)
{
    return r.isNull() ? 0 : std::fabs(r.size.width);
}

inline double rectHeight(const Rect &r)
{
    return r.isNull() ? 0 : std::fabs(r.size.height);
}

inline double rectMidX(const Rect &r)
{
    return r.minX() + rectWidth(r) / 2;
}

inline double rectMidY(const Rect &r)
{
    return r.minY() + rectHeight(r) / 2;
}

inline Point rectCenter(const Rect &r)
{
    return {rectMidX(r), rectMidY(r)};
}

} // namespace kestio::detail
