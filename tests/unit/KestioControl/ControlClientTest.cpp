#include <KestioControl/ControlClient.h>

#include <gtest/gtest.h>

#include <string>

namespace kestio {
namespace {

TEST(ControlClientTest, ChoosesTheReplyTimeoutByCommand)
{
    struct Case
    {
        std::string command;
        long seconds;
    };
    const Case cases[] = {
        {"project.export", 3600},
        {"record.stop", 180},
        {"handshake", 60},
        {"record.start", 60},
        {"project.edit", 60},
        {"project.Export", 60},
        {"record.stop ", 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(ControlClient::replyTimeout(c.command).count(), c.seconds);
    }
}

} // namespace
} // namespace kestio
