#pragma once

#include <KestioApplication/RecordingSelection.h>
#include <KestioDomain/DemoTake.h>
#include <KestioDomain/EditDecisions.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The three JSON documents of a recording folder and the version probe every reader runs
// first. Private to the recording store. Plain values and pure functions; any thread.
// Decoders throw JsonError; encoders throw JsonError for a non-finite number.
namespace kestio::detail {

inline constexpr std::int64_t kDocumentVersion = 2;

// "recording.json", written last: its presence makes a folder a recording.
struct HeaderDocument
{
    std::int64_t version = kDocumentVersion;
    std::chrono::system_clock::time_point recordedAt;
    double duration = 0;
    std::optional<RecordingSelection> sessionSelection;
    std::optional<bool> wasInterrupted;
};

// "edit.json".
struct EditDocument
{
    std::int64_t version = kDocumentVersion;
    std::optional<std::string> name;
    std::chrono::system_clock::time_point updatedAt;
    EditDecisions decisions;
};

// "evidence.json".
struct EvidenceDocument
{
    std::int64_t version = kDocumentVersion;
    TakeEvidence evidence;
};

// A date as the documents hold it (seconds since 2001 in a double), so a summary handed out
// equals the one a later listing reads back.
std::chrono::system_clock::time_point documentDate(std::chrono::system_clock::time_point date);

// Only "version", so a newer document is told apart from a damaged one. None when the
// text does not decode to an object with an integer "version".
std::optional<std::int64_t> probeDocumentVersion(std::string_view text);

HeaderDocument decodeHeader(std::string_view text);
EditDocument decodeEdit(std::string_view text);
EvidenceDocument decodeEvidence(std::string_view text);

std::string encode(const HeaderDocument &document);
std::string encode(const EditDocument &document);
std::string encode(const EvidenceDocument &document);

} // namespace kestio::detail
