#pragma once

#include <KestioDomain/Json.h>
#include <KestioDomain/Uuid.h>

#include <optional>
#include <string>
#include <string_view>

namespace kestio {

// The identity of one recording; its upper-case text names the recording's folder and
// is the identifier agents see. A plain value.
class RecordingID final
{
public:
    // A fresh random identifier.
    RecordingID()
        : m_rawValue(Uuid::random())
    {}
    explicit RecordingID(const Uuid &rawValue)
        : m_rawValue(rawValue)
    {}

    // The canonical 36-character form in either case; anything else gives none.
    static std::optional<RecordingID> fromFolderName(std::string_view text);

    const Uuid &rawValue() const { return m_rawValue; }
    std::string folderName() const { return m_rawValue.text(); }

    friend bool operator==(const RecordingID &, const RecordingID &) = default;
    friend auto operator<=>(const RecordingID &, const RecordingID &) = default;

private:
    Uuid m_rawValue;
};

// {"rawValue": "<UPPER-CASE UUID>"}; the reader throws JsonError.
Json toJson(const RecordingID &id);
RecordingID recordingIDFromJson(const Json &json);

} // namespace kestio

template<>
struct std::hash<kestio::RecordingID>
{
    std::size_t operator()(const kestio::RecordingID &id) const noexcept
    {
        return std::hash<kestio::Uuid>()(id.rawValue());
    }
};
