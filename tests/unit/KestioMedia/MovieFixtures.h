#pragma once

#include <KestioTestSupport/TempDir.h>
#include <KestioTestSupport/TestMovie.h>

#include <filesystem>
#include <map>
#include <string>

namespace kestio::test {

// Test movies made once per test program and shared by its tests.
class MovieFixtures
{
public:
    static const std::filesystem::path &movie(const std::string &name,
                                              const TestMovieOptions &options)
    {
        static TempDir dir;
        static std::map<std::string, std::filesystem::path> made;
        auto it = made.find(name);
        if (it == made.end()) {
            const auto path = dir / (name + ".mp4");
            makeTestMovie(path, options);
            it = made.emplace(name, path).first;
        }
        return it->second;
    }

    static const std::filesystem::path &plain()
    {
        TestMovieOptions o;
        o.seconds = 4;
        o.toneHz = 440;
        return movie("plain", o);
    }
};

} // namespace kestio::test
