#pragma once

#include <QFont>
#include <QString>

#include <functional>

namespace kestio {

// How overlay text is measured: the typographic width of a run set alone on a line,
// and the font's vertical metrics. Made from a real font, or injected by tests with a
// fixed width per character.
struct TextMeasure
{
    std::function<double(const QString &)> width;
    double ascent = 0;
    double descent = 0;
    double lineHeight = 0; // ascent + descent + leading

    // Measures with `font` as set into a 96-dot-per-inch picture. The returned measure
    // owns its own copy of the font and is for the calling thread only.
    static TextMeasure ofFont(const QFont &font);
};

} // namespace kestio
