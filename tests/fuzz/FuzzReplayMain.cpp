// Runs a fuzz target over every file of a corpus folder when no fuzzing engine is linked.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

int main(int argc, char **argv)
{
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        if (!std::filesystem::is_directory(argv[i], ec)) {
            continue;
        }
        for (const auto &entry : std::filesystem::directory_iterator(argv[i])) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.data()),
                                   bytes.size());
            ++runs;
        }
    }
    // Always feed a few edge inputs so an empty corpus still exercises the decoder.
    const char *seeds[] = {"", "{", "{}", "[]", "null", "{\"version\":1}"};
    for (const char *seed : seeds) {
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(seed),
                               std::char_traits<char>::length(seed));
        ++runs;
    }
    std::printf("replayed %d inputs\n", runs);
    return 0;
}
