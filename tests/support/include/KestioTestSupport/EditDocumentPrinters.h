#pragma once

#include <KestioDomain/DemoTake.h>
#include <KestioDomain/EditDecisions.h>
#include <KestioDomain/Json.h>

#include <ostream>

// gtest printers for the edit document values: each prints its JSON form, so a failed
// expectation shows the whole value. Header only; include it from tests that link
// KestioDomain.
namespace kestio {

namespace test {

template<typename T>
void printAsJson(const T &value, std::ostream *os)
{
    const Json json = toJson(value);
    try {
        *os << writeJson(json);
    } catch (const JsonError &) {
        // Non-finite numbers cannot be written; nlohmann shows them as null.
        *os << json.dump();
    }
}

} // namespace test

inline void PrintTo(const MovieColor &v, std::ostream *os)
{
    test::printAsJson(v, os);
}
inline void PrintTo(const BackgroundImage &v, std::ostream *os)
{
    test::printAsJson(v, os);
}
inline void PrintTo(const MovieBackground &v, std::ostream *os)
{
    test::printAsJson(v, os);
}
inline void PrintTo(const MovieAppearance &v, std::ostream *os)
{
    test::printAsJson(v, os);
}
inline void PrintTo(const InteractionSample &v, std::ostream *os)
{
    test::printAsJson(v, os);
}
inline void PrintTo(const BrowserViewportSample &v, std::ostream *os)
{
    test::printAsJson(v, os);
}
inline void PrintTo(const KeyCue &v, std::ostream *os)
{
    test::printAsJson(v, os);
}
inline void PrintTo(const TakeEvidence &v, std::ostream *os)
{
    test::printAsJson(v, os);
}
inline void PrintTo(const SpeedSection &v, std::ostream *os)
{
    test::printAsJson(v, os);
}
inline void PrintTo(const ZoomPosition &v, std::ostream *os)
{
    test::printAsJson(v, os);
}
inline void PrintTo(const ZoomRotation &v, std::ostream *os)
{
    test::printAsJson(v, os);
}
inline void PrintTo(const ZoomSegment &v, std::ostream *os)
{
    test::printAsJson(v, os);
}
inline void PrintTo(const SubtitleSegment &v, std::ostream *os)
{
    test::printAsJson(v, os);
}
inline void PrintTo(const EditDecisions &v, std::ostream *os)
{
    test::printAsJson(v, os);
}

} // namespace kestio
