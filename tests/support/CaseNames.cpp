#include "KestioTestSupport/CaseNames.h"

#include <cctype>

namespace kestio::test {

std::string caseName(std::string_view text)
{
    std::string name;
    bool gap = false;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            if (gap && !name.empty()) {
                name += '_';
            }
            name += c;
            gap = false;
        } else {
            gap = true;
        }
    }
    return name.empty() ? "none" : name;
}

std::string numberedCaseName(std::size_t index, std::string_view text)
{
    return std::to_string(index) + "_" + caseName(text);
}

} // namespace kestio::test
