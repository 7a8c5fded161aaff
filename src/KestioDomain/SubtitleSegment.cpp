#include "KestioDomain/SubtitleSegment.h"

#include <cstdint>
#include <vector>

namespace kestio {

namespace {

// Unicode general category Zs. Kept as a list because the domain module links no Unicode
// library; the category has not changed since U+180E left it in Unicode 6.3.
bool isSpaceSeparator(char32_t c)
{
    return c == 0x0020 || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F
           || c == 0x205F || c == 0x3000;
}

bool isTrimmed(char32_t c)
{
    return c == 0x0009 || isSpaceSeparator(c);
}

constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one code point at s[i]; an invalid sequence yields kInvalid for one byte, so bad
// bytes are kept rather than taken for white space.
char32_t decode(std::string_view s, std::size_t i, std::size_t &length)
{
    const auto b = [&](std::size_t k) {
        return static_cast<unsigned char>(s[k]);
    };
    const unsigned char c = b(i);
    length = 1;
    if (c < 0x80) {
        return c;
    }
    std::size_t n = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
        minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
        minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
        minimum = 0x10000;
    } else {
        return kInvalid;
    }
    if (i + n > s.size()) {
        return kInvalid;
    }
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) {
            return kInvalid;
        }
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return kInvalid;
    }
    length = n;
    return cp;
}

std::string_view trimmed(std::string_view line)
{
    struct Unit
    {
        std::size_t start;
        std::size_t length;
        bool trim;
    };
    std::vector<Unit> units;
    for (std::size_t i = 0; i < line.size();) {
        std::size_t length = 1;
        const char32_t cp = decode(line, i, length);
        units.push_back({i, length, cp != kInvalid && isTrimmed(cp)});
        i += length;
    }
    std::size_t first = 0;
    while (first < units.size() && units[first].trim) {
        ++first;
    }
    std::size_t last = units.size();
    while (last > first && units[last - 1].trim) {
        --last;
    }
    if (first == last) {
        return {};
    }
    const std::size_t begin = units[first].start;
    const std::size_t end = units[last - 1].start + units[last - 1].length;
    return line.substr(begin, end - begin);
}

} // namespace

SubtitleSegment::SubtitleSegment(Uuid id, TimeRange sourceRange, std::string text)
    : m_id(id)
    , m_sourceRange(sourceRange)
    , m_text(std::move(text))
{}

void SubtitleSegment::setText(std::string_view text)
{
    m_text = normalizedText(text);
}

std::string SubtitleSegment::normalizedText(std::string_view text)
{
    // CR and LF are ASCII and never occur inside a multi-byte sequence, so the breaks can be
    // found byte by byte.
    std::string unified;
    unified.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            unified.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            unified.push_back(text[i]);
        }
    }

    std::vector<std::string_view> lines;
    const std::string_view all(unified);
    std::size_t start = 0;
    while (true) {
        const std::size_t end = all.find('\n', start);
        const std::string_view line = trimmed(
            all.substr(start, end == std::string_view::npos ? all.size() - start : end - start));
        if (!line.empty() || (!lines.empty() && !lines.back().empty())) {
            lines.push_back(line);
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }

    std::string result;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            result.push_back('\n');
        }
        result.append(lines[i]);
    }
    return result;
}

} // namespace kestio
