#pragma once

#include <KestioDomain/Json.h>
#include <KestioDomain/TimeRange.h>
#include <KestioDomain/Uuid.h>
#include <KestioDomain/ZoomSegment.h>

#include <string>
#include <string_view>

// One item of the subtitle lane: a UTF-8 text, lines separated by LF, shown over a range of
// source time. A plain value; text set through setText or read from JSON is normalized.
namespace kestio {

class SubtitleSegment final
{
public:
    SubtitleSegment() = default;
    // The text is stored as given, not normalized.
    SubtitleSegment(Uuid id, TimeRange sourceRange, std::string text = {});

    const Uuid &id() const { return m_id; }
    const TimeRange &sourceRange() const { return m_sourceRange; }
    const std::string &text() const { return m_text; }

    void setSourceRange(TimeRange range) { m_sourceRange = range; }
    void setText(std::string_view text);

    // CR LF and CR become LF; each line loses tabs and space separators at both ends;
    // leading and trailing blank lines go and blank runs shrink to one. Invalid UTF-8 is
    // kept byte for byte inside its line.
    static std::string normalizedText(std::string_view text);

    // Texts compare byte for byte.
    friend bool operator==(const SubtitleSegment &, const SubtitleSegment &) = default;

private:
    Uuid m_id;
    TimeRange m_sourceRange;
    std::string m_text;
};

static_assert(SourceAnchored<SubtitleSegment>);

// The reader throws JsonError and normalizes the text it reads.
Json toJson(const SubtitleSegment &subtitle);
SubtitleSegment subtitleSegmentFromJson(const Json &json);

} // namespace kestio
