#include <KestioAppCore/SourceEntry.h>
#include <KestioAppCore/SourceTokens.h>
#include <KestioControl/ControlFailure.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kestio {
namespace {

std::string token(const std::string &json)
{
    return base64Encoded(json);
}

const ControlFailure kInvalidSource("invalid_source",
                                    "来源标识无效。请运行 kestio sources 并选择当前来源。");

ControlFailure refusal(const std::optional<std::string> &text)
{
    try {
        CaptureToken::parse(text);
    } catch (const ControlFailure &failure) {
        return failure;
    }
    return ControlFailure("accepted", "");
}

TEST(Base64, EncodesTheRfcVectors)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xfb\xff\xbf", 3), "+/+/"},
    };
    for (const auto &[bytes, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(base64Encoded(bytes), text);
        EXPECT_EQ(base64Decoded(text), bytes);
    }
}

TEST(Base64, RefusesEverythingButTheStrictForm)
{
    const std::vector<std::string> refused = {
        "Zg",     // length not a multiple of four
        "Zg=",    // same
        "Zm9v\n", // line break
        "Zm9v\r\nYg==",
        " Zm9v", // white space
        "Zm 9",
        "-_-_", // URL-safe alphabet
        "Zm8_",
        "Z===", // three padding characters
        "====",
        "Zg==Zg==", // padding before the end
        "Zm=v",
        "Zh==", // bits behind the last byte
        "Zm9=",
        std::string("Zm9v\0", 5).substr(0, 4) + std::string(4, '\0'),
    };
    for (const std::string &text : refused) {
        SCOPED_TRACE(text);
        EXPECT_EQ(base64Decoded(text), std::nullopt);
    }
}

TEST(CaptureToken, WritesSortedCompactJsonInBase64)
{
    const CaptureToken window{"window", 1, 10, 100, std::string("code")};
    EXPECT_EQ(*base64Decoded(window.text()),
              R"({"bundle":"code","display":1,"pid":100,"type":"window","window":10})");
    const CaptureToken display{"display", 4294967295U, {}, {}, {}};
    EXPECT_EQ(*base64Decoded(display.text()), R"({"display":4294967295,"type":"display"})");
    const CaptureToken application{"application", 2, {}, -7, std::string("a/b")};
    EXPECT_EQ(*base64Decoded(application.text()),
              R"({"bundle":"a\/b","display":2,"pid":-7,"type":"application"})");
}

// Displays 1 ("Main") and 2 (unnamed); applications 100 "Code" (code), 101 "XTerm"
// (xterm), 102 "Files" (files); windows 10, 11, 20 and 30, window 30 of an unlisted
// process.
RecordingCatalog sampleCatalog()
{
    RecordingCatalog catalog;
    catalog.displays = {{1, "Main"}, {2, std::nullopt}};
    catalog.windows = {{10, 100, "Editor", "Code", 1},
                       {11, 101, "Terminal", "XTerm", 1},
                       {20, 100, "Notes", "Code", 2},
                       {30, 555, "Orphan", "Daemon", 2}};
    catalog.applications = {{100, "Code", "code"},
                            {101, "XTerm", "xterm"},
                            {102, "Files", "files"}};
    return catalog;
}

TEST(SourceEntry, ListsWindowsThenEachDisplayWithEveryApplication)
{
    const std::vector<SourceEntry> entries = SourceEntry::entries(sampleCatalog());
    struct Expected
    {
        std::string type;
        std::string name;
        std::optional<std::string> applicationName;
        std::uint32_t displayID;
        std::string tokenJson;
    };
    const std::vector<Expected> expected = {
        {"window",
         "Editor",
         "Code",
         1,
         R"({"bundle":"code","display":1,"pid":100,"type":"window","window":10})"},
        {"window",
         "Terminal",
         "XTerm",
         1,
         R"({"bundle":"xterm","display":1,"pid":101,"type":"window","window":11})"},
        {"window",
         "Notes",
         "Code",
         2,
         R"({"bundle":"code","display":2,"pid":100,"type":"window","window":20})"},
        {"window", "Orphan", "Daemon", 2, R"({"display":2,"pid":555,"type":"window","window":30})"},
        {"display", "Main", std::nullopt, 1, R"({"display":1,"type":"display"})"},
        {"application",
         "Code",
         "Code",
         1,
         R"({"bundle":"code","display":1,"pid":100,"type":"application"})"},
        {"application",
         "XTerm",
         "XTerm",
         1,
         R"({"bundle":"xterm","display":1,"pid":101,"type":"application"})"},
        {"application",
         "Files",
         "Files",
         1,
         R"({"bundle":"files","display":1,"pid":102,"type":"application"})"},
        {"display", "2", std::nullopt, 2, R"({"display":2,"type":"display"})"},
        {"application",
         "Code",
         "Code",
         2,
         R"({"bundle":"code","display":2,"pid":100,"type":"application"})"},
        {"application",
         "XTerm",
         "XTerm",
         2,
         R"({"bundle":"xterm","display":2,"pid":101,"type":"application"})"},
        {"application",
         "Files",
         "Files",
         2,
         R"({"bundle":"files","display":2,"pid":102,"type":"application"})"},
    };
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].type, expected[i].type);
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].applicationName, expected[i].applicationName);
        EXPECT_EQ(entries[i].displayID, expected[i].displayID);
        EXPECT_EQ(base64Decoded(entries[i].token), expected[i].tokenJson);
    }
    EXPECT_EQ(writeJson(toJson(entries[4])),
              R"({"type":"display","name":"Main","displayID":1,"token":")" + entries[4].token
                  + R"("})");
    EXPECT_EQ(writeJson(toJson(entries[0])),
              R"({"type":"window","name":"Editor","applicationName":"Code","displayID":1,)"
              R"("token":")"
                  + entries[0].token + R"("})");
}

TEST(SourceEntry, EmptyCatalogListsNothing)
{
    EXPECT_TRUE(SourceEntry::entries(RecordingCatalog{}).empty());
}

TEST(SourceEntry, FirstApplicationOfAProcessNamesItsWindows)
{
    RecordingCatalog catalog;
    catalog.displays = {{7, "screen"}};
    catalog.windows = {{5, 42, "Window", "Twin", 7}};
    catalog.applications = {{42, "Twin", "first"}, {42, "Twin", "second"}};
    const std::vector<SourceEntry> entries = SourceEntry::entries(catalog);
    ASSERT_EQ(entries.size(), 4U);
    EXPECT_EQ(CaptureToken::parse(entries[0].token).expectedBundleIdentifier, "first");
}

// Every entry of generated catalogs reads back to the selection it names.
TEST(SourceEntry, EveryTokenParsesBackToItsSource)
{
    std::mt19937 random(24);
    std::uniform_int_distribution<std::uint32_t> anyID;
    std::uniform_int_distribution<std::int32_t> anyPID(std::numeric_limits<std::int32_t>::min(),
                                                       std::numeric_limits<std::int32_t>::max());
    std::uniform_int_distribution<int> count(0, 4);
    for (int round = 0; round < 200; ++round) {
        RecordingCatalog catalog;
        for (int i = count(random); i > 0; --i) {
            catalog.displays.push_back({anyID(random), std::nullopt});
        }
        for (int i = count(random); i > 0; --i) {
            catalog.applications.push_back(
                {anyPID(random), "App", "bundle.\xe5\xbd\x95/" + std::to_string(i)});
        }
        for (int i = count(random); i > 0; --i) {
            const std::int32_t owner = !catalog.applications.empty() && i % 2 == 0
                                           ? catalog.applications.front().processID
                                           : anyPID(random);
            catalog.windows.push_back({anyID(random), owner, "Title", "App", anyID(random)});
        }
        std::map<std::int32_t, std::string> bundles;
        for (const CaptureApplication &application : catalog.applications) {
            bundles.emplace(application.processID, application.bundleIdentifier);
        }
        const std::vector<SourceEntry> entries = SourceEntry::entries(catalog);
        ASSERT_EQ(entries.size(),
                  catalog.windows.size()
                      + catalog.displays.size() * (1 + catalog.applications.size()));
        std::size_t next = 0;
        for (const CaptureWindow &window : catalog.windows) {
            const RecordingSelection selection = CaptureToken::parse(entries[next++].token);
            RecordingSelection expected;
            expected.primary = RecordingPrimary::window(window.windowID);
            expected.displayID = window.displayID;
            expected.expectedOwnerPID = window.ownerPID;
            if (const auto bundle = bundles.find(window.ownerPID); bundle != bundles.end()) {
                expected.expectedBundleIdentifier = bundle->second;
            }
            EXPECT_EQ(selection, expected);
        }
        for (const CaptureDisplay &display : catalog.displays) {
            RecordingSelection expected;
            expected.primary = RecordingPrimary::display(display.displayID);
            expected.displayID = display.displayID;
            EXPECT_EQ(CaptureToken::parse(entries[next].token), expected);
            EXPECT_EQ(entries[next++].name, std::to_string(display.displayID));
            for (const CaptureApplication &application : catalog.applications) {
                RecordingSelection app;
                app.primary = RecordingPrimary::application(application.processID);
                app.displayID = display.displayID;
                app.expectedOwnerPID = application.processID;
                app.expectedBundleIdentifier = application.bundleIdentifier;
                EXPECT_EQ(CaptureToken::parse(entries[next++].token), app);
            }
        }
    }
}

TEST(CaptureToken, ReadsIntegralFloatsExtraMembersAndNullOptionals)
{
    struct Case
    {
        std::string json;
        RecordingSelection expected;
    };
    RecordingSelection window;
    window.primary = RecordingPrimary::window(10);
    window.displayID = 1;
    window.expectedOwnerPID = 100;
    RecordingSelection display;
    display.primary = RecordingPrimary::display(5);
    display.displayID = 5;
    RecordingSelection application;
    application.primary = RecordingPrimary::application(-3);
    application.displayID = 0;
    application.expectedOwnerPID = -3;
    application.expectedBundleIdentifier = "x";
    const std::vector<Case> cases = {
        {R"({"type":"window","display":1,"window":10,"pid":100})", window},
        {R"({"type":"window","display":1,"window":10,"pid":100,"bundle":null})", window},
        {R"({"type":"window","display":1.0,"window":10,"pid":100,"extra":[1,{"a":2}]})", window},
        {R"({"type":"display","display":5.0})", display},
        {R"({"type":"display","display":5,"window":null,"pid":null,"bundle":null})", display},
        {R"({"pid":-3,"bundle":"x","display":0,"type":"application"})", application},
        {R"({"type":"application","display":0,"pid":-3.0,"bundle":"x","window":null})",
         application},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(CaptureToken::parse(token(c.json)), c.expected);
    }
}

// A display token whose standard text holds "+" or "/", written in the URL-safe alphabet.
std::string urlSafeToken()
{
    for (std::string pad; pad.size() < 3; pad += ' ') {
        std::string text = token(R"({"type":"display","display":1,"x":")" + pad + R"(~~~~"})");
        if (text.find_first_of("+/") != std::string::npos) {
            for (char &c : text) {
                c = c == '+' ? '-' : c == '/' ? '_' : c;
            }
            return text;
        }
    }
    ADD_FAILURE() << "no token with + or /";
    return {};
}

TEST(CaptureToken, RefusesEveryUnusableTokenWithOneFailure)
{
    const std::string displayToken = token(R"({"type":"display","display":1})");
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"no token", std::nullopt},
        {"empty", std::string()},
        {"line break", displayToken.substr(0, 8) + "\n" + displayToken.substr(8)},
        {"trailing line break", displayToken + "\n"},
        {"URL-safe", urlSafeToken()},
        {"bad padding", displayToken.substr(0, displayToken.size() - 1)},
        {"not JSON", token("display")},
        {"array", token(R"([{"type":"display","display":1}])")},
        {"string", token(R"("display")")},
        {"number", token("1")},
        {"text after", token(R"({"type":"display","display":1} x)")},
        {"duplicate key", token(R"({"type":"display","display":1,"display":2})")},
        {"invalid UTF-8", token("{\"type\":\"display\",\"display\":1,\"x\":\"\xff\"}")},
        {"no type", token(R"({"display":1})")},
        {"null type", token(R"({"type":null,"display":1})")},
        {"number type", token(R"({"type":1,"display":1})")},
        {"no display", token(R"({"type":"display"})")},
        {"null display", token(R"({"type":"display","display":null})")},
        {"string display", token(R"({"type":"display","display":"1"})")},
        {"negative display", token(R"({"type":"display","display":-1})")},
        {"fractional display", token(R"({"type":"display","display":1.5})")},
        {"window 2^32", token(R"({"type":"window","display":1,"window":4294967296,"pid":1})")},
        {"pid 2^31", token(R"({"type":"window","display":1,"window":1,"pid":2147483648})")},
        {"pid below -2^31", token(R"({"type":"window","display":1,"window":1,"pid":-2147483649})")},
        {"bundle number", token(R"({"type":"application","display":1,"pid":1,"bundle":5})")},
        {"application with window",
         token(R"({"type":"application","display":1,"pid":1,"bundle":"b","window":2})")},
        {"application without bundle", token(R"({"type":"application","display":1,"pid":1})")},
        {"application without pid", token(R"({"type":"application","display":1,"bundle":"b"})")},
        {"display with pid", token(R"({"type":"display","display":1,"pid":1})")},
        {"display with bundle", token(R"({"type":"display","display":1,"bundle":"b"})")},
        {"display with window", token(R"({"type":"display","display":1,"window":1})")},
        {"window without pid", token(R"({"type":"window","display":1,"window":1})")},
        {"window without window", token(R"({"type":"window","display":1,"pid":1})")},
        {"screen", token(R"({"type":"screen","display":1})")},
        {"upper-case type", token(R"({"type":"Display","display":1})")},
    };
    for (const auto &[name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(refusal(text), kInvalidSource);
    }
}

// Pads the JSON with white space so its token is exactly `length` bytes.
std::string tokenOfLength(std::size_t length)
{
    const std::string head = R"({"type":"display","display":1})";
    const std::size_t bytes = length / 4 * 3;
    return base64Encoded(head + std::string(bytes - head.size(), ' '));
}

TEST(CaptureToken, ReadsUpTo4096BytesAndRefusesLongerBeforeDecoding)
{
    const std::string longest = tokenOfLength(4096);
    ASSERT_EQ(longest.size(), 4096U);
    RecordingSelection display;
    display.primary = RecordingPrimary::display(1);
    display.displayID = 1;
    EXPECT_EQ(CaptureToken::parse(longest), display);
    // 4097 bytes cannot be Base64 anyway; 4100 could, and is still refused by length.
    EXPECT_EQ(refusal(longest + "A"), kInvalidSource);
    const std::string longer = tokenOfLength(4100);
    ASSERT_EQ(longer.size(), 4100U);
    ASSERT_TRUE(base64Decoded(longer));
    EXPECT_EQ(refusal(longer), kInvalidSource);
}

} // namespace
} // namespace kestio
