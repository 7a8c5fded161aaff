#include "KestioDomain/SourceEditBatch.h"

#include "KestioDomain/EditTimeline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kestio {

namespace {

constexpr const char *kInvalidField = "剪辑操作包含无效字段：";
constexpr const char *kNoOperations = "剪辑清单至少需要一个操作。";
constexpr const char *kBadRange = " 的源时间区间无效。";
constexpr const char *kBadScale = " 需要缩放位置，倍率须在 1 至 4 之间。";
constexpr const char *kZoomOverlap = " 与另一个缩放区间重叠。";
constexpr const char *kBadFixedCentre = " 的固定位置需要 0 至 1 之间的 x、y 坐标。";
constexpr const char *kEmptySubtitle = " 的字幕文字不能为空。";
constexpr const char *kSubtitleOverlap = " 与另一条字幕的源时间区间重叠。";

SourceEditBatch::Operation readOperation(const Json &object)
{
    json::requireObject(object, "operation");
    SourceEditBatch::Operation operation;
    operation.from = json::readDouble(object, "from");
    operation.to = json::readDouble(object, "to");
    const std::string type = json::readString(object, "type");

    std::vector<std::string_view> allowed = {"type", "from", "to"};
    if (type == "cut") {
        operation.action = SourceEditBatch::Cut{};
    } else if (type == "zoom") {
        allowed.insert(allowed.end(), {"position", "scale"});
        SourceEditBatch::Zoom zoom;
        const std::string position = json::readString(object, "position");
        if (position == "cursor") {
            zoom.position = SourceEditBatch::Position::Cursor;
        } else if (position == "fixed") {
            zoom.position = SourceEditBatch::Position::Fixed;
            allowed.insert(allowed.end(), {"x", "y"});
        } else {
            throw JsonError("Cannot initialize Position from invalid String value " + position);
        }
        // x and y are read whatever the position, so a wrong type fails before the key check.
        zoom.x = json::readOptionalDouble(object, "x");
        zoom.y = json::readOptionalDouble(object, "y");
        zoom.scale = json::readOptionalDouble(object, "scale");
        operation.action = zoom;
    } else if (type == "subtitle") {
        allowed.push_back("text");
        operation.action = SourceEditBatch::Subtitle{json::readString(object, "text")};
    } else {
        throw JsonError("Cannot initialize Kind from invalid String value " + type);
    }

    for (const auto &item : object.items()) {
        if (std::find(allowed.begin(), allowed.end(), item.key()) == allowed.end()) {
            throw JsonError(std::string(kInvalidField) + item.key());
        }
    }
    return operation;
}

[[noreturn]] void fail(const std::string &prefix, const char *text)
{
    throw SourceEditBatch::Invalid(prefix + text);
}

bool overlaps(TimeRange a, TimeRange b)
{
    return !a.isEmpty() && !b.isEmpty() && a.lower < b.upper && b.lower < a.upper;
}

// One code point from UTF-8 at i; an invalid byte reads as itself and never as a space.
char32_t decodeAt(std::string_view s, std::size_t &i)
{
    const auto byte = [&s](std::size_t k) {
        return static_cast<unsigned char>(s[k]);
    };
    const unsigned char lead = byte(i);
    std::size_t length = 1;
    char32_t value = lead;
    if (lead >= 0xF0 && lead < 0xF8) {
        length = 4;
        value = lead & 0x07;
    } else if (lead >= 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xC0) {
        length = 2;
        value = lead & 0x1F;
    }
    if (length == 1 || i + length > s.size() || lead >= 0xF8) {
        ++i;
        return lead;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return lead;
        }
        value = (value << 6) | (next & 0x3F);
    }
    i += length;
    return value;
}

// Tab, line breaks U+000A...U+000D and U+0085, and the space (Zs), line (Zl) and paragraph
// (Zp) separators: wider than the per-line trim of subtitle text.
bool isWhitespaceOrNewline(char32_t c)
{
    if (c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x85) {
        return true;
    }
    switch (c) {
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

bool isBlank(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        if (!isWhitespaceOrNewline(decodeAt(text, i))) {
            return false;
        }
    }
    return true;
}

} // namespace

SourceEditBatch SourceEditBatch::fromJson(const Json &json)
{
    json::requireObject(json, "edit list");
    const Json &operations =
        json::requireArray(json::requireMember(json, "operations"), "operations");
    std::vector<Operation> result;
    result.reserve(operations.size());
    for (const Json &operation : operations) {
        result.push_back(readOperation(operation));
    }
    return SourceEditBatch(std::move(result));
}

SourceEditBatch SourceEditBatch::fromJsonText(std::string_view text)
{
    return fromJson(parseJson(text));
}

EditDecisions SourceEditBatch::applying(const EditDecisions &decisions, double duration) const
{
    if (m_operations.empty()) {
        throw Invalid(kNoOperations);
    }
    std::vector<TimeRange> deletions = decisions.deletions;
    std::vector<ZoomSegment> zooms = decisions.zoomSegments;
    std::vector<SubtitleSegment> subtitles = decisions.subtitles;
    bool addedCut = false;
    bool addedZoom = false;
    bool addedSubtitle = false;

    for (std::size_t i = 0; i < m_operations.size(); ++i) {
        const Operation &operation = m_operations[i];
        const std::string prefix = "第 " + std::to_string(i + 1) + " 个剪辑操作";

        const double from = operation.from;
        const double to = operation.to;
        if (!(std::isfinite(from) && std::isfinite(to) && 0 <= from && from < to
              && to <= duration)) {
            fail(prefix, kBadRange);
        }
        const TimeRange range{from, to};

        if (std::holds_alternative<Cut>(operation.action)) {
            deletions.push_back(range);
            addedCut = true;
        } else if (const auto *zoom = std::get_if<Zoom>(&operation.action)) {
            if (zoom->scale && !(*zoom->scale >= 1 && *zoom->scale <= 4)) {
                fail(prefix, kBadScale);
            }
            for (const ZoomSegment &other : zooms) {
                if (overlaps(range, other.sourceRange())) {
                    fail(prefix, kZoomOverlap);
                }
            }
            ZoomPosition position = ZoomPosition::followCursor();
            if (zoom->position == Position::Fixed) {
                const auto inUnit = [](const std::optional<double> &v) {
                    return v && *v >= 0 && *v <= 1;
                };
                if (!inUnit(zoom->x) || !inUnit(zoom->y)) {
                    fail(prefix, kBadFixedCentre);
                }
                position = ZoomPosition::fixed({*zoom->x, *zoom->y});
            }
            zooms.emplace_back(Uuid::random(), range, position, zoom->scale, ZoomRotation::front());
            addedZoom = true;
        } else if (const auto *subtitle = std::get_if<Subtitle>(&operation.action)) {
            SubtitleSegment segment(Uuid::random(), range, std::string());
            segment.setText(subtitle->text);
            if (isBlank(segment.text())) {
                fail(prefix, kEmptySubtitle);
            }
            for (const SubtitleSegment &other : subtitles) {
                if (overlaps(range, other.sourceRange())) {
                    fail(prefix, kSubtitleOverlap);
                }
            }
            subtitles.push_back(std::move(segment));
            addedSubtitle = true;
        }
    }

    if (addedCut) {
        deletions = EditTimeline::merged(std::move(deletions));
    }
    const auto byStart = [](const auto &a, const auto &b) {
        return a.sourceRange().lower < b.sourceRange().lower;
    };
    if (addedZoom) {
        std::stable_sort(zooms.begin(), zooms.end(), byStart);
    }
    if (addedSubtitle) {
        std::stable_sort(subtitles.begin(), subtitles.end(), byStart);
    }
    EditDecisions result = decisions;
    result.deletions = std::move(deletions);
    result.zoomSegments = std::move(zooms);
    result.subtitles = std::move(subtitles);
    return result;
}

} // namespace kestio
