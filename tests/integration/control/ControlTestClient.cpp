// A small tool stand-in for the control channel tests and benchmarks.
//
//   control-test-client send <destination> <command>   one request straight to a name
//   control-test-client run <app path> <words...>      what the kestio tool does
//
// Prints the reply bytes (or the failure reply) and exits 0, 1 or 2 like the tool.
#include <KestioControl/ControlClient.h>
#include <KestioControl/ControlConnection.h>
#include <KestioControl/ControlFailure.h>
#include <KestioControl/ControlInvocation.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace {

int print(const kestio::ControlReply &reply)
{
    std::fwrite(reply.data().data(), 1, reply.data().size(), stdout);
    std::fputc('\n', stdout);
    if (!reply.error()) {
        return 0;
    }
    return reply.error()->code() == "invalid_arguments" ? 2 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 3 && args[0] == "send") {
            auto connection = kestio::ControlConnection::session();
            return print(
                connection.send(kestio::ControlRequest(args[2]), args[1], std::chrono::seconds(10))
                    .reply);
        }
        if (args.size() >= 2 && args[0] == "run") {
            const auto invocation =
                kestio::ControlInvocation::parse({args.begin() + 2, args.end()},
                                                 std::filesystem::current_path());
            const auto *host = std::get_if<kestio::ControlInvocation::Host>(&invocation.action);
            if (host == nullptr) {
                return 0;
            }
            return print(kestio::ControlClient(args[1]).execute(host->request));
        }
    } catch (const std::exception &error) {
        return print(kestio::ControlReply::failureFor(error));
    }
    std::fputs("usage: control-test-client send DEST COMMAND | run APP WORDS...\n", stderr);
    return 2;
}
