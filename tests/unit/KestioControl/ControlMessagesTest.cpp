#include <KestioControl/ControlFailure.h>
#include <KestioControl/ControlReply.h>
#include <KestioControl/ControlRequest.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace kestio {
namespace {

const char *kSession = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

std::optional<ControlFailure> requestFailure(std::string_view bytes)
{
    try {
        ControlRequest::decode(bytes);
    } catch (const ControlFailure &failure) {
        return failure;
    }
    return std::nullopt;
}

std::optional<ControlFailure> replyFailure(std::string_view bytes)
{
    try {
        ControlReply::decode(bytes);
    } catch (const ControlFailure &failure) {
        return failure;
    }
    return std::nullopt;
}

// A well-formed envelope padded with an unknown key to exactly `size` bytes.
std::string padded(std::string head, std::size_t size)
{
    head += ",\"pad\":\"";
    const std::size_t rest = size - head.size() - 2;
    return head + std::string(rest, 'x') + "\"}";
}

TEST(ControlRequestTest, DecodesWellFormedRequestsAndRefusesTheRest)
{
    const std::optional<ControlFailure> ok;
    const auto malformed = ControlFailure::malformedMessage();
    const auto version = ControlFailure::incompatibleVersion();
    struct Case
    {
        std::string text;
        std::optional<ControlFailure> failure;
    };
    const Case cases[] = {
        {R"({"version":1,"command":"sources","arguments":{}})", ok},
        {R"( { "arguments" : {}, "command":"sources", "version":1, "extra":[1,2] } )", ok},
        {R"({"version":2,"command":"no.such","arguments":{"a":"b"}})", version},
        {R"({"version":0,"command":"no.such","arguments":{}})", version},
        {R"({"version":1,"command":"no.such","arguments":{}})",
         ControlFailure::usage("Unknown command no.such.")},
        {R"({"version":1,"command":"record.status","arguments":{"id":5}})", malformed},
        {R"({"version":1,"command":"sources"})", malformed},
        {R"({"version":1.0,"command":"sources","arguments":{}})", malformed},
        {R"({"version":"1","command":"sources","arguments":{}})", malformed},
        {R"({"version":18446744073709551615,"command":"sources","arguments":{}})", malformed},
        {R"({"version":1,"command":null,"arguments":{}})", malformed},
        {R"({"version":1,"command":"sources","arguments":[]})", malformed},
        {R"({"version":1,"version":1,"command":"sources","arguments":{}})", malformed},
        {R"({"version":1,"command":"sources","arguments":{},"x":1e400})", malformed},
        {R"([1])", malformed},
        {R"({"version":1,"command":"sources","arguments":{}} x)", malformed},
        {"{\"version\":1,\"command\":\"s\xff\",\"arguments\":{}}", malformed},
        {"", malformed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(requestFailure(c.text), c.failure);
    }
}

TEST(ControlRequestTest, SizeLimitIsInclusiveAndCheckedBeforeParsing)
{
    const std::string head = R"({"version":1,"command":"sources","arguments":{})";
    const std::string exact = padded(head, ControlRequest::kMaxMessageSize);
    ASSERT_EQ(exact.size(), 1048576u);
    EXPECT_EQ(requestFailure(exact), std::nullopt);
    EXPECT_EQ(requestFailure(padded(head, ControlRequest::kMaxMessageSize + 1)),
              ControlFailure::malformedMessage());
    // Not JSON at all, yet refused for its size alone.
    EXPECT_EQ(requestFailure(std::string(ControlRequest::kMaxMessageSize + 1, '{')),
              ControlFailure::malformedMessage());
}

TEST(ControlRequestTest, EncodesCompactWithEscapedSolidus)
{
    const ControlRequest request(
        "project.frame",
        {{"id", kSession}, {"sourceAt", "1.5"}, {"out", "/tmp/a b/é.png"}});
    EXPECT_EQ(request.encoded(),
              std::string(R"({"version":1,"command":"project.frame","arguments":{"id":")")
                  + kSession + R"(","out":"\/tmp\/a b\/é.png","sourceAt":"1.5"}})");
    EXPECT_EQ(ControlRequest::decode(request.encoded()), request);
}

TEST(ControlRequestTest, EncodedTextIsHeldToTheSizeLimit)
{
    const auto withSource = [](std::size_t length) {
        return ControlRequest("record.start",
                              {{"session", kSession}, {"source", std::string(length, 'x')}});
    };
    const std::size_t overhead = withSource(1).encoded().size() - 1;
    const std::size_t fits = ControlRequest::kMaxMessageSize - overhead;
    EXPECT_EQ(withSource(fits).encoded().size(), ControlRequest::kMaxMessageSize);
    try {
        withSource(fits + 1).encoded();
        ADD_FAILURE() << "an oversized request was encoded";
    } catch (const ControlFailure &failure) {
        EXPECT_EQ(failure, ControlFailure::malformedMessage());
    }
}

TEST(ControlRequestTest, EncodingRefusesTextThatIsNotUtf8)
{
    const ControlRequest request("record.start", {{"session", kSession}, {"source", "a\xc3"}});
    EXPECT_THROW(request.encoded(), ControlFailure);
}

TEST(ControlReplyTest, DecodesBothShapesAndKeepsTheBytes)
{
    const std::optional<ControlFailure> ok;
    const auto malformed = ControlFailure::malformedMessage();
    struct Case
    {
        std::string text;
        std::optional<ControlFailure> failure;
    };
    const Case cases[] = {
        {R"({"version":1,"ok":true,"result":null})", ok},
        {"{ \"result\" : {\"a\":[1,2]},\n \"ok\":true, \"version\":1, \"more\":0 }", ok},
        {R"({"version":1,"ok":false,"error":{"code":"x","message":"y","recovery":null}})", ok},
        {R"({"version":1,"ok":true,"result":1,"error":null})", ok},
        {R"({"version":1,"ok":true})", malformed},
        {R"({"version":1,"ok":false,"error":{"code":"x","message":"y"},"result":null})", malformed},
        {R"({"version":1,"ok":true,"result":1,"error":{"code":"x","message":"y"}})", malformed},
        {R"({"version":1,"ok":false})", malformed},
        {R"({"version":1,"ok":false,"error":{"code":"x"}})", malformed},
        {R"({"version":1,"ok":false,"error":{"code":"x","message":"y","recovery":3}})", malformed},
        {R"({"version":1,"ok":1,"result":1})", malformed},
        {R"({"version":1.0,"ok":true,"result":1})", malformed},
        {R"({"ok":true,"result":1})", malformed},
        {R"({"version":2,"ok":false,"error":{"code":"x","message":"y"}})",
         ControlFailure::incompatibleVersion()},
        {R"({"version":2,"ok":true})", ControlFailure::incompatibleVersion()},
        {R"({"version":2})", malformed},
        {R"({"version":2,"ok":false,"error":{}})", malformed},
        {"[]", malformed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(replyFailure(c.text), c.failure);
        if (!c.failure) {
            EXPECT_EQ(ControlReply::decode(c.text).data(), c.text);
        }
    }
    const ControlReply failed = ControlReply::decode(
        R"({"version":1,"ok":false,"error":{"code":"x","message":"y","recovery":null}})");
    EXPECT_EQ(failed.error(), ControlFailure("x", "y"));
    EXPECT_EQ(ControlReply::decode(R"({"version":1,"ok":true,"result":1})").error(), std::nullopt);
}

TEST(ControlReplyTest, SizeLimitIsInclusive)
{
    const std::string head = R"({"version":1,"ok":true,"result":null)";
    EXPECT_EQ(replyFailure(padded(head, ControlRequest::kMaxMessageSize)), std::nullopt);
    EXPECT_EQ(replyFailure(padded(head, ControlRequest::kMaxMessageSize + 1)),
              ControlFailure::malformedMessage());
}

TEST(ControlReplyTest, WritesEnvelopesByteForByte)
{
    nlohmann::ordered_json result = nlohmann::ordered_json::object();
    result["protocolVersion"] = 1;
    result["path"] = "/a";
    result["seconds"] = 2.5;
    result["tiny"] = 0.00001;
    result["whole"] = 3.0;
    EXPECT_EQ(
        ControlReply::success(result).data(),
        R"({"version":1,"ok":true,"result":{"protocolVersion":1,"path":"\/a","seconds":2.5,"tiny":1e-05,"whole":3}})");
    EXPECT_EQ(ControlReply::success(nullptr).data(), R"({"version":1,"ok":true,"result":null})");
    EXPECT_EQ(ControlReply::successObject(result).data(), ControlReply::success(result).data());
    EXPECT_THROW(ControlReply::successObject(nlohmann::ordered_json::array()),
                 ControlEncodingError);

    EXPECT_EQ(
        ControlReply::failure(ControlFailure("project_busy", "Busy 。，/")).data(),
        R"({"version":1,"ok":false,"error":{"code":"project_busy","message":"Busy 。，\/"}})");
    EXPECT_EQ(ControlReply::success(std::string("a\"b\\c\x01\n\t\x7f/é")).data(),
              R"({"version":1,"ok":true,"result":"a\"b\\c\u0001\n\t)"
              "\x7f"
              R"(\/é"})");
    const ControlFailure usage = ControlFailure::usage("Unknown command x.");
    const ControlReply reply = ControlReply::failure(usage);
    EXPECT_EQ(
        reply.data(),
        R"({"version":1,"ok":false,"error":{"code":"invalid_arguments","message":"Unknown command x.","recovery":"Run kestio --help for accepted arguments."}})");
    EXPECT_EQ(reply.error(), usage);
}

TEST(ControlReplyTest, UnencodableFailureFallsBackToTheFixedText)
{
    EXPECT_EQ(ControlReply::kFallbackFailure.size(), 94u);
    const ControlFailure broken("command_failed", "Cannot read /x\xff");
    const ControlReply reply = ControlReply::failure(broken);
    EXPECT_EQ(
        reply.data(),
        R"({"version":1,"ok":false,"error":{"code":"internal_error","message":"Unable to encode error."}})");
    EXPECT_EQ(reply.error(), broken);
}

TEST(ControlReplyTest, SuccessIsHeldToTheRulesOfAReceivedReply)
{
    EXPECT_THROW(ControlReply::success(std::numeric_limits<double>::infinity()),
                 ControlEncodingError);
    EXPECT_THROW(ControlReply::success(std::nan("")), ControlEncodingError);
    try {
        ControlReply::success(std::string(ControlRequest::kMaxMessageSize, 'x'));
        ADD_FAILURE() << "an oversized reply was made";
    } catch (const ControlFailure &failure) {
        EXPECT_EQ(failure, ControlFailure::malformedMessage());
    }
}

TEST(ControlReplyTest, FailureForKeepsControlFailuresAndWrapsOtherErrors)
{
    const ControlFailure conflict("revision_conflict", "Stale.", "Inspect again.");
    EXPECT_EQ(ControlReply::failureFor(conflict).error(), conflict);
    EXPECT_EQ(ControlReply::failureFor(std::runtime_error("Disk full.")).error(),
              ControlFailure("command_failed", "Disk full."));
    EXPECT_EQ(ControlReply::failureFor(std::make_exception_ptr(conflict)).error(), conflict);
    EXPECT_EQ(ControlReply::failureFor(std::make_exception_ptr(42)).error()->code(),
              "command_failed");
    // An encoding error becomes "command_failed" through the same path.
    try {
        ControlReply::success(std::nan(""));
    } catch (const std::exception &error) {
        EXPECT_EQ(ControlReply::failureFor(error).error()->code(), "command_failed");
    }
}

TEST(ControlFailureTest, TransportErrorsMapToTheChannelsCodes)
{
    struct Case
    {
        std::string name;
        int errorNumber;
        std::string code;
    };
    const Case cases[] = {
        {"org.freedesktop.DBus.Error.AccessDenied", EACCES, "automation_denied"},
        {"org.freedesktop.DBus.Error.NoReply", ETIMEDOUT, "host_timeout"},
        {"org.freedesktop.DBus.Error.Timeout", ETIMEDOUT, "host_timeout"},
        {"org.freedesktop.DBus.Error.ServiceUnknown", EHOSTUNREACH, "event_unhandled"},
        {"org.freedesktop.DBus.Error.NameHasNoOwner", ENXIO, "event_unhandled"},
        {"org.freedesktop.DBus.Error.UnknownMethod", EBADR, "event_unhandled"},
        {"org.freedesktop.DBus.Error.UnknownObject", EBADR, "event_unhandled"},
        {"org.freedesktop.DBus.Error.UnknownInterface", EBADR, "event_unhandled"},
        {"org.freedesktop.DBus.Error.Disconnected", ECONNRESET, "host_unavailable"},
        {"org.freedesktop.DBus.Error.NoServer", ENOENT, "host_unavailable"},
        {"", ECONNREFUSED, "host_unavailable"},
        {"", ETIMEDOUT, "host_timeout"},
        {"org.freedesktop.DBus.Error.InvalidArgs", EINVAL, "transport_failed"},
        {"", EIO, "transport_failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name + " " + std::to_string(c.errorNumber));
        EXPECT_EQ(ControlFailure::transport({c.name, c.errorNumber, "text"}).code(), c.code);
    }
    EXPECT_EQ(ControlFailure::transport({"org.freedesktop.DBus.Error.NoReply", ETIMEDOUT, ""}),
              ControlFailure("host_timeout",
                             "Kestio did not reply before the timeout.",
                             "Check the recording by its session ID or inspect the project "
                             "before retrying."));
    EXPECT_EQ(ControlFailure::transport({"org.freedesktop.DBus.Error.ServiceUnknown", 0, ""}),
              ControlFailure("event_unhandled",
                             "Kestio has not registered the control event.",
                             "Use the CLI from the same Kestio.app."));
    EXPECT_EQ(
        ControlFailure::transport({"org.example.Odd", -1, "Went wrong"}),
        ControlFailure("transport_failed", "D-Bus call failed (org.example.Odd -1): Went wrong"));
}

} // namespace
} // namespace kestio
