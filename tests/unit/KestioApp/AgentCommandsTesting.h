#pragma once

#include "AgentFakes.h"

#include <KestioAppCore/AgentCommands.h>
#include <KestioControl/ControlFailure.h>
#include <KestioControl/ControlReply.h>
#include <KestioTestSupport/EventLoop.h>
#include <KestioTestSupport/FakeLibraries.h>

#include <gtest/gtest.h>

#include <exception>
#include <map>
#include <string>

namespace kestio::test {

inline constexpr const char *kId = "6BA7B810-9DAD-11D1-80B4-00C04FD430C8";
inline constexpr const char *kLowerId = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";
inline constexpr const char *kHelp = "Run kestio --help for accepted arguments.";

inline RecordingID recordingID(const char *text)
{
    return *RecordingID::fromFolderName(text);
}

// The bytes a request's reply would carry through the server: the reply, or the reply
// ControlReply::failureFor makes of the failure.
inline std::string replyBytes(const AgentCommands &commands, ControlRequest request)
{
    try {
        return wait(commands.handle(std::move(request))).data();
    } catch (...) {
        return ControlReply::failureFor(std::current_exception()).data();
    }
}

// The ControlFailure a request fails with; "no_failure" when it succeeds or fails otherwise.
inline ControlFailure failureOf(const AgentCommands &commands, ControlRequest request)
{
    try {
        wait(commands.handle(std::move(request)));
    } catch (const ControlFailure &failure) {
        return failure;
    } catch (const std::exception &other) {
        return ControlFailure("no_failure", other.what());
    }
    return ControlFailure("no_failure", "succeeded");
}

inline std::string envelope(const std::string &result)
{
    return R"({"version":1,"ok":true,"result":)" + result + "}";
}

// The dispatcher over fakes of the controller, the project commands and the music library.
class AgentCommandsFixture : public ::testing::Test
{
protected:
    std::string reply(const std::string &command, std::map<std::string, std::string> args = {})
    {
        return replyBytes(commands, ControlRequest(command, std::move(args)));
    }
    ControlFailure failure(const std::string &command, std::map<std::string, std::string> args = {})
    {
        return failureOf(commands, ControlRequest(command, std::move(args)));
    }

    FakeAgentStudio studio;
    FakeAgentProjects projects;
    FakeMusicLibrary music;
    AgentCommands commands{studio, projects, music};
};

} // namespace kestio::test
