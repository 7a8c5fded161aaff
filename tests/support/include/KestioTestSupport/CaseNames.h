#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace kestio::test {

// A text as a test name: letters and digits kept, every other run of characters one '_'
// ("none" for a text with neither).
std::string caseName(std::string_view text);

// The case's position and a text that shows it, for cases that carry no name of their own
// or whose texts differ only in punctuation.
std::string numberedCaseName(std::size_t index, std::string_view text);

// For INSTANTIATE_TEST_SUITE_P over cases with a `name`.
struct ByName
{
    template<typename Case>
    std::string operator()(const testing::TestParamInfo<Case> &info) const
    {
        return caseName(info.param.name);
    }
};

// For cases with a `label`.
struct ByLabel
{
    template<typename Case>
    std::string operator()(const testing::TestParamInfo<Case> &info) const
    {
        return caseName(info.param.label);
    }
};

} // namespace kestio::test
