// A studio stand-in for the kestio tool's tests: it serves the control channel with fixed
// answers per command and appends its process id to $KESTIO_TEST_LOG so the test can end
// it (the tool launches it detached).
//
//   capabilities   success with a result holding "/" and non-ASCII text
//   record.status  a failure "invalid_arguments" with a recovery
//   record.stop    a failure "project_busy" without a recovery
//   project.open, project.inspect   no answer: the studio dies holding the request
//   anything else  success with the command name
#include <KestioControl/ControlFailure.h>
#include <KestioControl/ControlReply.h>
#include <KestioControl/ControlServer.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <poll.h>
#include <unistd.h>

int main()
{
    if (const char *log = std::getenv("KESTIO_TEST_LOG"); log != nullptr && *log != '\0') {
        std::ofstream(log, std::ios::app) << ::getpid() << '\n';
    }
    using kestio::ControlFailure;
    using kestio::ControlReply;
    kestio::ControlServer server([](kestio::ControlRequest request,
                                    kestio::ControlServer::Completion complete) {
        const std::string &command = request.command;
        if (command == "capabilities") {
            nlohmann::ordered_json result = nlohmann::ordered_json::object();
            result["protocolVersion"] = 1;
            result["path"] = "/a/b";
            result["text"] = "录制";
            complete(ControlReply::success(result).data());
        } else if (command == "record.status") {
            complete(ControlReply::failure(ControlFailure::usage("Studio refused the arguments."))
                         .data());
        } else if (command == "project.open" || command == "project.inspect") {
            ::_exit(9);
        } else if (command == "record.stop") {
            complete(ControlReply::failure(ControlFailure("project_busy", "Busy now.")).data());
        } else {
            complete(ControlReply::success(command).data());
        }
    });
    try {
        server.start();
    } catch (const ControlFailure &) {
        return kestio::kStudioAlreadyRunningExitStatus;
    }
    while (server.running()) {
        pollfd watched{server.fd(), server.events(), 0};
        ::poll(&watched, 1, server.pollTimeoutMs());
        server.process();
    }
    return 0;
}
