#pragma once

#include <KestioDomain/Json.h>
#include <KestioTestSupport/EditDocumentPrinters.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// Helpers shared by the edit document tests: reading a value from JSON text, writing it
// back, and checking refusals with their descriptions.
namespace kestio::test {

inline constexpr const char *kZoomId = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";
inline constexpr const char *kSubtitleId = "0F8FAD5B-D9CB-469F-A165-70867728950E";

template<typename T>
std::string written(const T &value)
{
    return writeJson(toJson(value));
}

template<typename Read>
auto readText(Read read, std::string_view text)
{
    return read(parseJson(text));
}

// The description of the JsonError that reading `text` throws, or "<no failure>".
template<typename Read>
std::string readFailure(Read read, std::string_view text)
{
    try {
        read(parseJson(text));
    } catch (const JsonError &error) {
        return error.description();
    }
    return "<no failure>";
}

// Reads `text`, writes the value back and expects the very same text.
template<typename Read>
void expectTextRoundTrip(Read read, std::string_view text)
{
    SCOPED_TRACE(std::string(text));
    EXPECT_EQ(written(read(parseJson(text))), text);
}

// Writes `value`, reads it back and expects an equal value.
template<typename T, typename Read>
void expectValueRoundTrip(const T &value, Read read)
{
    const std::string text = written(value);
    SCOPED_TRACE(text);
    EXPECT_EQ(read(parseJson(text)), value);
}

} // namespace kestio::test
