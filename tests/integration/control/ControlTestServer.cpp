// A small studio stand-in for the control channel tests: it serves the control server
// with a handler whose behaviour each command selects, and follows environment
// variables for how it starts.
//
//   KESTIO_TEST_LOG              append "<pid>\t<argv...>" on start
//   KESTIO_TEST_EXIT_STATUS      exit at once with this status
//   KESTIO_TEST_REGISTER_DELAY_MS wait before taking the bus name
//   KESTIO_TEST_NEVER_REGISTER   stay on the bus without taking the name
#include <KestioControl/ControlFailure.h>
#include <KestioControl/ControlReply.h>
#include <KestioControl/ControlServer.h>

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {

using Json = nlohmann::ordered_json;

struct Held
{
    std::string id;
    kestio::ControlServer::Completion complete;
};

const char *env(const char *name)
{
    const char *value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

std::string successBytes(Json result)
{
    return kestio::ControlReply::success(result).data();
}

int stayUnregistered()
{
    sd_bus *bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) {
        return 3;
    }
    // Leave when the bus goes away.
    for (;;) {
        const int r = sd_bus_process(bus, nullptr);
        if (r < 0) {
            return 0;
        }
        if (r == 0 && sd_bus_wait(bus, UINT64_MAX) < 0) {
            return 0;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (const char *log = env("KESTIO_TEST_LOG")) {
        std::ofstream out(log, std::ios::app);
        out << ::getpid();
        for (int i = 0; i < argc; ++i) {
            out << '\t' << argv[i];
        }
        out << '\n';
    }
    if (const char *status = env("KESTIO_TEST_EXIT_STATUS")) {
        return std::atoi(status);
    }
    if (const char *delay = env("KESTIO_TEST_REGISTER_DELAY_MS")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(delay)));
    }
    if (env("KESTIO_TEST_NEVER_REGISTER") != nullptr) {
        return stayUnregistered();
    }

    int handled = 0;
    std::vector<Held> held;
    std::vector<kestio::ControlServer::Completion> neverAnswered;
    kestio::ControlServer server([&](kestio::ControlRequest request,
                                     kestio::ControlServer::Completion complete) {
        ++handled;
        const std::string &command = request.command;
        if (command == "capabilities") {
            Json result = Json::object();
            result["handled"] = handled;
            result["held"] = held.size();
            complete(successBytes(result));
        } else if (command == "record.stop") {
            held.push_back({request.arguments.at("id"), std::move(complete)});
        } else if (command == "project.open") {
            // Answer in reverse order, so each reply must find its own caller.
            const std::size_t count = held.size();
            while (!held.empty()) {
                Json result = Json::object();
                result["id"] = held.back().id;
                held.back().complete(successBytes(result));
                held.pop_back();
            }
            Json result = Json::object();
            result["released"] = count;
            complete(successBytes(result));
        } else if (command == "project.inspect") {
            throw std::runtime_error("Inspect broke.");
        } else if (command == "record.status") {
            complete(kestio::ControlReply::failure(kestio::ControlFailure("project_busy", "Busy."))
                         .data());
        } else if (command == "sources") {
            neverAnswered.push_back(std::move(complete));
        } else if (command == "music.list") {
            ::_exit(9);
        } else if (command == "record.start") {
            complete(successBytes(Json(request.arguments.at("source"))));
        } else {
            complete(successBytes(Json(command)));
        }
    });
    try {
        server.start();
    } catch (const kestio::ControlFailure &) {
        // Like the studio that loses the single-instance race.
        return kestio::kStudioAlreadyRunningExitStatus;
    }
    while (server.running()) {
        pollfd watched{server.fd(), server.events(), 0};
        ::poll(&watched, 1, server.pollTimeoutMs());
        server.process();
    }
    return 0;
}
