#include <KestioDomain/DemoTake.h>
#include <KestioDomain/EditDecisions.h>
#include <KestioDomain/Json.h>
#include <KestioDomain/SourceEditBatch.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace kestio {
namespace {

std::string nested(std::size_t depth, const std::string &inner = "0")
{
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

std::string corpusFile(const std::string &name)
{
    std::ifstream in(std::string(KESTIO_FUZZ_CORPUS) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

// Each document reader, reading text and writing what it read.
struct Reader
{
    const char *name;
    std::function<std::string(std::string_view)> readAndWrite;
    std::string document;
    // Whether readAndWrite gives back a document of the same kind.
    bool writesItsOwnKind = true;
};

std::vector<Reader> readers()
{
    return {
        {"parseJson", [](std::string_view t) { return writeJson(parseJson(t)); }, "{\"a\":1}"},
        {"edit decisions",
         [](std::string_view t) { return writeJson(toJson(editDecisionsFromJson(parseJson(t)))); },
         corpusFile("EditDecisionsFuzz/full.json")},
        {"take evidence",
         [](std::string_view t) { return writeJson(toJson(takeEvidenceFromJson(parseJson(t)))); },
         corpusFile("TakeEvidenceFuzz/full.json")},
        {"source edit batch",
         [](std::string_view t) {
             SourceEditBatch::fromJsonText(t);
             return std::string(t);
         },
         corpusFile("SourceEditBatchFuzz/zoom"),
         false},
    };
}

std::string failureOf(const std::function<std::string(std::string_view)> &read,
                      std::string_view text)
{
    try {
        read(text);
    } catch (const JsonError &e) {
        return e.description();
    }
    return "<no failure>";
}

TEST(JsonHostileText, EveryReaderRefusesWithItsOwnFailure)
{
    constexpr const char *kSyntax =
        "The data couldn't be read because it isn't in the correct format.";
    constexpr const char *kTooDeep = "The JSON text is nested too deeply.";
    for (const Reader &reader : readers()) {
        SCOPED_TRACE(reader.name);
        const std::string body = reader.document.substr(1);
        struct Case
        {
            const char *name;
            std::string text;
            const char *failure;
        };
        const Case cases[] = {
            {"deep nesting, then a key",
             "{\"x\":" + nested(12500) + ",\"version\":1," + body,
             kTooDeep},
            {"deep nesting alone", nested(12500), kTooDeep},
            {"just too deep", nested(513), kTooDeep},
            {"a megabyte of brackets", std::string(1 << 20, '['), kTooDeep},
            {"NUL tail", reader.document + std::string("\0junk", 5), kSyntax},
            {"NUL inside", std::string("{\"a\0\":1}", 8), kSyntax},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(failureOf(reader.readAndWrite, c.text), c.failure);
        }
        // A byte-order mark is read past, as before.
        EXPECT_EQ(failureOf(reader.readAndWrite, "\xEF\xBB\xBF" + reader.document), "<no failure>");
    }
    EXPECT_EQ(writeJson(parseJson(nested(512))), nested(512));
}

TEST(JsonHostileText, TheWriterRefusesATreeDeeperThanTheReaderReads)
{
    for (const std::size_t depth : {512u, 513u, 100000u}) {
        SCOPED_TRACE(depth);
        Json root = Json::array();
        Json *innermost = &root;
        // Arrays and objects in turn.
        for (std::size_t level = 1; level < depth; ++level) {
            if (innermost->is_array()) {
                innermost->push_back(Json::object());
                innermost = &innermost->back();
            } else {
                innermost = &(*innermost)["k"];
                *innermost = Json::array();
            }
        }
        if (depth <= 512) {
            EXPECT_NO_THROW(writeJson(root));
        } else {
            EXPECT_THROW(writeJson(root), JsonError);
            EXPECT_THROW(writeJson(root, JsonKeyOrder::Sorted), JsonError);
        }
    }
}

TEST(JsonHostileText, NumbersKeepTheirBitsIncludingNegativeZero)
{
    for (const double value :
         {0.0, -0.0, 5e-324, -5e-324, 2.2250738585072009e-308, -1e-310, 1.0, -1e300}) {
        SCOPED_TRACE(value);
        const double back = parseJson(writeJson(Json(value))).get<double>();
        EXPECT_EQ(std::memcmp(&back, &value, sizeof value), 0);
    }
    EXPECT_EQ(writeJson(Json(-0.0)), "-0.0");
}

// Visits every number of a tree.
void forEachNumber(Json &value, const std::function<void(Json &)> &visit)
{
    if (value.is_number()) {
        visit(value);
    } else if (value.is_structured()) {
        for (Json &child : value) {
            forEachNumber(child, visit);
        }
    }
}

// Puts -0.0 into each numeric position of each document in turn: whatever a reader reads,
// written, read and written again, is the same text (what the edit revision hashes).
TEST(JsonHostileText, NegativeZeroAnywhereInADocumentWritesStably)
{
    for (const Reader &reader : readers()) {
        if (!reader.writesItsOwnKind) {
            continue;
        }
        SCOPED_TRACE(reader.name);
        const Json document = parseJson(reader.document);
        std::size_t count = 0;
        Json probe = document;
        forEachNumber(probe, [&](Json &) { ++count; });
        ASSERT_GT(count, 0u);
        std::size_t readable = 0;
        for (std::size_t position = 0; position < count; ++position) {
            SCOPED_TRACE(position);
            // Hand-made text, as a writer would not make it: "-0.0" in place of one number.
            constexpr double kMarker = 123456.78125;
            Json changed = document;
            std::size_t k = 0;
            forEachNumber(changed, [&](Json &number) {
                if (k++ == position) {
                    number = kMarker;
                }
            });
            std::string text = writeJson(changed);
            const std::string marker = formatJsonNumber(kMarker);
            ASSERT_EQ(text.find(marker), text.rfind(marker));
            text.replace(text.find(marker), marker.size(), "-0.0");
            std::string once;
            try {
                once = reader.readAndWrite(text);
            } catch (const JsonError &) {
                continue; // a position where zero is no valid value
            }
            ++readable;
            EXPECT_EQ(reader.readAndWrite(once), once);
        }
        EXPECT_GT(readable, 0u);
    }
}

} // namespace
} // namespace kestio
