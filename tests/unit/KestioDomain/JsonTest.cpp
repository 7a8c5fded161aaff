#include <KestioDomain/Json.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace kestio {
namespace {

TEST(JsonNumbers, FormatTable)
{
    struct Case
    {
        double value;
        const char *text;
    };
    const Case cases[] = {
        {0, "0"},
        {-0.0, "-0.0"},
        {1, "1"},
        {-1, "-1"},
        {2.5, "2.5"},
        {0.1, "0.1"},
        {1.8, "1.8"},
        {0.03333333333333333, "0.03333333333333333"},
        {0.0001, "0.0001"},
        {1e-05, "1e-05"},
        {100000, "100000"},
        {1e16, "10000000000000000"},
        {3e16, "3e+16"},
        {123.456, "123.456"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {-2.5e-7, "-2.5e-07"},
        {9.966666666666665, "9.966666666666665"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatJsonNumber(c.value), c.text);
        EXPECT_EQ(parseJson(c.text).get<double>(), c.value);
    }
}

TEST(JsonNumbers, RoundTripsRandomDoubles)
{
    std::mt19937_64 engine(20261218);
    std::uniform_real_distribution<double> unit(-1e6, 1e6);
    for (int i = 0; i < 1000000; ++i) {
        double value = 0;
        if (i % 2 == 0) {
            std::uint64_t bits = engine();
            std::memcpy(&value, &bits, sizeof value);
            if (!std::isfinite(value)) {
                continue;
            }
        } else {
            value = unit(engine);
        }
        const std::string text = formatJsonNumber(value);
        const double back = std::strtod(text.c_str(), nullptr);
        ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
    }
}

TEST(JsonNumbers, NonFiniteRefusedBothWays)
{
    EXPECT_THROW(formatJsonNumber(std::nan("")), JsonError);
    EXPECT_THROW(formatJsonNumber(std::numeric_limits<double>::infinity()), JsonError);
    EXPECT_THROW(writeJson(Json::array({std::numeric_limits<double>::infinity()})), JsonError);
    EXPECT_THROW(parseJson("1e400"), JsonError);
    EXPECT_THROW(parseJson("[-1e400]"), JsonError);
    EXPECT_THROW(parseJson("NaN"), JsonError);
}

TEST(JsonWriter, CompactDeclaredOrderAndEscapes)
{
    Json object = Json::object();
    object["zoom"] = 1.8;
    object["a"] = Json::array({1, 2.5, true, nullptr});
    object["path"] = "music/Ab \"c\"\n\t\x01 中文";
    EXPECT_EQ(writeJson(object),
              R"({"zoom":1.8,"a":[1,2.5,true,null],"path":"music\/Ab \"c\"\n\t\u0001 中文"})");
    EXPECT_EQ(writeJson(object, JsonKeyOrder::Sorted),
              R"({"a":[1,2.5,true,null],"path":"music\/Ab \"c\"\n\t\u0001 中文","zoom":1.8})");
}

TEST(JsonWriter, SortsAtEveryLevel)
{
    const Json value = parseJson(R"({"b":{"y":1,"x":[{"d":1,"c":2}]},"a":0})");
    EXPECT_EQ(writeJson(value, JsonKeyOrder::Sorted), R"({"a":0,"b":{"x":[{"c":2,"d":1}],"y":1}})");
    EXPECT_EQ(writeJson(value), R"({"b":{"y":1,"x":[{"d":1,"c":2}]},"a":0})");
}

TEST(JsonWriter, ReplacesInvalidUtf8)
{
    EXPECT_EQ(writeJson(Json(std::string("a\xFF"
                                         "b"))),
              "\"a\xEF\xBF\xBD"
              "b\"");
    EXPECT_EQ(writeJson(Json(std::string("\xE4\xB8"))), "\"\xEF\xBF\xBD\xEF\xBF\xBD\"");
    // An encoded surrogate is not valid UTF-8 either.
    EXPECT_EQ(writeJson(Json(std::string("\xED\xA0\x80"))),
              "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

TEST(JsonReader, RefusesDuplicateKeysAndBadText)
{
    EXPECT_THROW(parseJson(R"({"a":1,"a":2})"), JsonError);
    EXPECT_THROW(parseJson(R"({"o":{"a":1,"b":[{"a":1}],"a":3}})"), JsonError);
    EXPECT_NO_THROW(parseJson(R"({"a":{"a":1},"b":[{"a":1},{"a":2}]})"));
    EXPECT_THROW(parseJson("{"), JsonError);
    EXPECT_THROW(parseJson("\"\xFF\""), JsonError);
    EXPECT_EQ(writeJson(parseJson(R"({"s":"a\/b"})")), R"({"s":"a\/b"})");
}

TEST(JsonReader, NullReadsAsAbsent)
{
    const Json object = parseJson(R"({"x":null,"y":2})");
    EXPECT_EQ(json::member(object, "x"), nullptr);
    EXPECT_EQ(json::member(object, "z"), nullptr);
    EXPECT_EQ(json::readOptionalDouble(object, "x"), std::nullopt);
    EXPECT_EQ(json::readOptionalDouble(object, "y"), 2);
    EXPECT_THROW(json::readDouble(object, "x"), JsonError);
    EXPECT_THROW(json::readString(object, "y"), JsonError);
}

TEST(JsonReader, IntegersAreRangeChecked)
{
    struct Case
    {
        const char *text;
        bool ok;
    };
    const Case uint32Cases[] = {
        {"0", true},
        {"4294967295", true},
        {"4294967296", false},
        {"-1", false},
        {"42.0", true},
        {"42.5", false},
        {"1e10", false},
        {"\"1\"", false},
        {"4294967295.0", true},
    };
    for (const Case &c : uint32Cases) {
        SCOPED_TRACE(c.text);
        const Json value = parseJson(c.text);
        if (c.ok) {
            EXPECT_NO_THROW(json::toInt<std::uint32_t>(value, "n"));
        } else {
            EXPECT_THROW(json::toInt<std::uint32_t>(value, "n"), JsonError);
        }
    }
    EXPECT_EQ(json::toInt<std::int32_t>(parseJson("-2147483648"), "n"), -2147483648LL);
    EXPECT_THROW(json::toInt<std::int32_t>(parseJson("2147483648"), "n"), JsonError);
    EXPECT_THROW(json::toInt<std::int64_t>(parseJson("9223372036854775808"), "n"), JsonError);
    EXPECT_THROW(json::toInt<std::int64_t>(parseJson("1e19"), "n"), JsonError);
}

TEST(JsonReader, RangesPointsRects)
{
    EXPECT_EQ(json::toRange(parseJson("[1,2]"), "r"), (TimeRange{1, 2}));
    EXPECT_EQ(json::toRange(parseJson("[2,2]"), "r"), (TimeRange{2, 2}));
    EXPECT_THROW(json::toRange(parseJson("[3,2]"), "r"), JsonError);
    EXPECT_THROW(json::toRange(parseJson("[1]"), "r"), JsonError);
    EXPECT_THROW(json::toRange(parseJson("[1,2,3]"), "r"), JsonError);
    EXPECT_EQ(json::toRect(parseJson("[[0,0.12],[1,0.88]]"), "r"), (Rect{0, 0.12, 1, 0.88}));
    EXPECT_EQ(writeJson(json::fromRect({0, 0.12, 1, 0.88})), "[[0,0.12],[1,0.88]]");
    EXPECT_EQ(writeJson(json::fromRange({0, 1})), "[0,1]");
    EXPECT_THROW(json::toRect(parseJson("[0,0,1,1]"), "r"), JsonError);
}

TEST(JsonReader, OneKeyEnumerationObjects)
{
    const auto cases = {std::string_view("window"), std::string_view("display")};
    const Json one = parseJson(R"({"display":{"_0":7},"note":1})");
    const auto found = json::readCase(one, cases);
    EXPECT_EQ(found.index, 1u);
    EXPECT_EQ(json::toInt<std::uint32_t>(json::payloadValue(*found.payload, 0), "_0"), 7u);

    for (const char *text : {R"({})", R"({"note":1})", R"({"window":{},"display":{}})"}) {
        SCOPED_TRACE(text);
        try {
            json::readCase(parseJson(text), cases);
            ADD_FAILURE() << "accepted";
        } catch (const JsonError &error) {
            EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
        }
    }
    EXPECT_EQ(writeJson(json::makeCase("hidden")), R"({"hidden":{}})");
    Json payload = Json::object();
    payload["_0"] = 3;
    EXPECT_EQ(writeJson(json::makeCase("window", payload)), R"({"window":{"_0":3}})");
}

TEST(JsonReader, UuidsInEitherCase)
{
    EXPECT_EQ(json::toUuid(parseJson(R"("0f8e3c1a-9b2d-4e5f-8a7b-6c5d4e3f2a1b")"), "id").text(),
              "0F8E3C1A-9B2D-4E5F-8A7B-6C5D4E3F2A1B");
    EXPECT_THROW(json::toUuid(parseJson(R"("nope")"), "id"), JsonError);
    EXPECT_THROW(json::toUuid(parseJson("3"), "id"), JsonError);
}

} // namespace
} // namespace kestio
