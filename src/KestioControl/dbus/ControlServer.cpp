#include "KestioControl/ControlServer.h"

#include "SystemError.h"
#include "dbus/ControlMessage.h"

#include <KestioControl/ControlFailure.h>
#include <KestioControl/ControlReply.h>

#include <nlohmann/json.hpp>
#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <deque>
#include <unordered_map>

#include <unistd.h>

namespace kestio {

namespace {

// Unique names are never reused on a bus, so a caller's user id can be kept by name;
// the bound only keeps a long-lived studio from growing without end.
constexpr std::size_t kCallerCacheLimit = 4096;

constexpr int kDispatchBatch = 64;

constexpr const char *kDeniedText = "Only processes of the studio's user may control Kestio.";

bool sendReply(sd_bus *bus, sd_bus_message *call, const std::string &bytes)
{
    sd_bus_message *reply = nullptr;
    if (sd_bus_message_new_method_return(call, &reply) < 0) {
        return false;
    }
    dbus::MessageRef owned(reply);
    if (sd_bus_message_append_array(reply, 'y', bytes.data(), bytes.size()) < 0) {
        return false;
    }
    return sd_bus_send(bus, reply, nullptr) >= 0;
}

ControlFailure busFailure(const char *name, int errorNumber)
{
    return ControlFailure::transport({name, errorNumber, detail::systemErrorText(errorNumber)});
}

} // namespace

struct ControlServer::Impl : std::enable_shared_from_this<ControlServer::Impl>
{
    struct Waiting
    {
        ControlRequest request;
        sd_bus_message *call = nullptr; // referenced
    };

    // One call handed to the handler; answered exactly once, by the handler or here.
    struct OpenCall
    {
        std::weak_ptr<Impl> server;
        sd_bus_message *call = nullptr; // referenced
        bool answered = false;

        void answer(const std::string &bytes)
        {
            if (answered) {
                return;
            }
            answered = true;
            const std::shared_ptr<Impl> impl = server.lock();
            if (impl) {
                --impl->openCalls;
            }
            if (!impl || impl->bus == nullptr) {
                return;
            }
            sendReply(impl->bus, call, bytes);
            if (impl->activity) {
                impl->activity();
            }
        }

        OpenCall() = default;
        OpenCall(const OpenCall &) = delete;
        OpenCall &operator=(const OpenCall &) = delete;
        OpenCall(OpenCall &&) = delete;
        OpenCall &operator=(OpenCall &&) = delete;

        ~OpenCall()
        {
            answer(ControlReply::failure(
                       ControlFailure("command_failed", "Kestio dropped the request unanswered."))
                       .data());
            sd_bus_message_unref(call);
        }
    };

    Handler handler;
    std::string busName;
    sd_bus *bus = nullptr;
    sd_bus_slot *slot = nullptr;
    sd_bus_slot *applicationSlot = nullptr;
    std::function<void()> activate;
    // Activate calls received but not yet handed to the callback.
    int pendingActivations = 0;
    std::function<void()> activity;
    std::deque<Waiting> waiting;
    // Calls handed to the handler and not yet answered.
    std::size_t openCalls = 0;
    std::unordered_map<std::string, uid_t> callerUids;
    uid_t ownUid = ::geteuid();

    Impl() = default;
    ~Impl() { close(); }
    Impl(const Impl &) = delete;
    Impl &operator=(const Impl &) = delete;
    Impl(Impl &&) = delete;
    Impl &operator=(Impl &&) = delete;

    void close()
    {
        for (Waiting &w : waiting) {
            sd_bus_message_unref(w.call);
        }
        waiting.clear();
        pendingActivations = 0;
        slot = sd_bus_slot_unref(slot);
        applicationSlot = sd_bus_slot_unref(applicationSlot);
        if (bus != nullptr) {
            bus = sd_bus_flush_close_unref(bus);
        }
    }

    bool callerIsOwnUser(sd_bus_message *m)
    {
        const char *sender = sd_bus_message_get_sender(m);
        if (sender == nullptr) {
            return false;
        }
        if (const auto it = callerUids.find(sender); it != callerUids.end()) {
            return it->second == ownUid;
        }
        sd_bus_creds *creds = nullptr;
        if (sd_bus_query_sender_creds(m, SD_BUS_CREDS_EUID | SD_BUS_CREDS_UID, &creds) < 0) {
            return false;
        }
        uid_t uid = 0;
        const bool known =
            sd_bus_creds_get_euid(creds, &uid) >= 0 || sd_bus_creds_get_uid(creds, &uid) >= 0;
        sd_bus_creds_unref(creds);
        if (!known) {
            return false;
        }
        if (callerUids.size() >= kCallerCacheLimit) {
            callerUids.clear();
        }
        callerUids.emplace(sender, uid);
        return uid == ownUid;
    }

    // Reads one call; answers it at once or queues it for its handler.
    int receive(sd_bus_message *m)
    {
        if (sd_bus_message_is_method_call(m, nullptr, kControlMethod) <= 0) {
            return 0;
        }
        const char *interface = sd_bus_message_get_interface(m);
        if (interface != nullptr && std::strcmp(interface, kControlInterface) != 0) {
            return 0;
        }
        // A caller that wants no reply gets nothing, and nothing runs for it.
        if (sd_bus_message_get_expect_reply(m) <= 0) {
            return 1;
        }
        if (!callerIsOwnUser(m)) {
            sd_bus_reply_method_errorf(m, SD_BUS_ERROR_ACCESS_DENIED, "%s", kDeniedText);
            return 1;
        }
        try {
            ControlRequest request = ControlRequest::decode(dbus::ControlMessage::payload(m));
            if (request.command == "handshake") {
                nlohmann::ordered_json result = nlohmann::ordered_json::object();
                result["protocolVersion"] = ControlRequest::kProtocolVersion;
                sendReply(bus, m, ControlReply::success(result).data());
                return 1;
            }
            waiting.push_back({std::move(request), sd_bus_message_ref(m)});
        } catch (...) {
            sendReply(bus, m, ControlReply::failureFor(std::current_exception()).data());
        }
        return 1;
    }

    // Activate(a{sv}) of org.freedesktop.Application; its other methods are not served.
    int receiveApplicationCall(sd_bus_message *m)
    {
        if (sd_bus_message_is_method_call(m, kApplicationInterface, kActivateMethod) <= 0) {
            return 0;
        }
        if (!callerIsOwnUser(m)) {
            if (sd_bus_message_get_expect_reply(m) > 0) {
                sd_bus_reply_method_errorf(m, SD_BUS_ERROR_ACCESS_DENIED, "%s", kDeniedText);
            }
            return 1;
        }
        if (std::strcmp(sd_bus_message_get_signature(m, 1), "a{sv}") != 0) {
            sd_bus_reply_method_errorf(m, SD_BUS_ERROR_INVALID_ARGS, "Activate takes a{sv}.");
            return 1;
        }
        ++pendingActivations;
        if (sd_bus_message_get_expect_reply(m) > 0) {
            sd_bus_reply_method_return(m, "");
        }
        return 1;
    }

    static int onApplicationMessage(sd_bus_message *m, void *userdata, sd_bus_error *) noexcept
    {
        try {
            return static_cast<Impl *>(userdata)->receiveApplicationCall(m);
        } catch (...) {
            return 1;
        }
    }

    void runActivations()
    {
        while (pendingActivations > 0 && bus != nullptr) {
            --pendingActivations;
            if (activate) {
                activate();
            }
        }
    }

    static int onMessage(sd_bus_message *m, void *userdata, sd_bus_error *) noexcept
    {
        try {
            return static_cast<Impl *>(userdata)->receive(m);
        } catch (...) {
            return 1;
        }
    }

    void runHandlers()
    {
        while (!waiting.empty()) {
            Waiting next = std::move(waiting.front());
            waiting.pop_front();
            auto open = std::make_shared<OpenCall>();
            open->server = weak_from_this();
            open->call = next.call;
            ++openCalls;
            try {
                handler(std::move(next.request),
                        [open](const std::string &replyBytes) { open->answer(replyBytes); });
            } catch (...) {
                open->answer(ControlReply::failureFor(std::current_exception()).data());
            }
            if (bus == nullptr) {
                return;
            }
        }
    }
};

ControlServer::ControlServer(Handler handler, std::string busName)
    : m_impl(std::make_shared<Impl>())
{
    m_impl->handler = std::move(handler);
    m_impl->busName = std::move(busName);
}

ControlServer::~ControlServer()
{
    stop();
}

void ControlServer::start()
{
    if (m_impl->bus != nullptr) {
        return;
    }
    int r = sd_bus_open_user(&m_impl->bus);
    if (r < 0) {
        m_impl->bus = nullptr;
        throw busFailure("org.freedesktop.DBus.Error.NoServer", -r);
    }
    r = sd_bus_add_object(m_impl->bus,
                          &m_impl->slot,
                          kControlObjectPath,
                          &Impl::onMessage,
                          m_impl.get());
    if (r < 0) {
        m_impl->close();
        throw busFailure("", -r);
    }
    if (m_impl->activate) {
        const std::string path = applicationObjectPath(m_impl->busName);
        r = sd_bus_add_object(m_impl->bus,
                              &m_impl->applicationSlot,
                              path.c_str(),
                              &Impl::onApplicationMessage,
                              m_impl.get());
        if (r < 0) {
            m_impl->close();
            throw busFailure("", -r);
        }
    }
    // No queueing: a second owner is refused, never made to wait in line.
    r = sd_bus_request_name(m_impl->bus, m_impl->busName.c_str(), 0);
    if (r < 0) {
        m_impl->close();
        throw busFailure(r == -EEXIST ? "org.freedesktop.DBus.Error.NameTaken" : "", -r);
    }
}

void ControlServer::stop()
{
    m_impl->close();
}

void ControlServer::flush()
{
    if (m_impl->bus != nullptr) {
        sd_bus_flush(m_impl->bus);
    }
}

std::size_t ControlServer::unansweredCalls() const
{
    return m_impl->bus != nullptr ? m_impl->openCalls + m_impl->waiting.size() : 0;
}

void ControlServer::setActivateCallback(std::function<void()> callback)
{
    m_impl->activate = std::move(callback);
}

bool ControlServer::running() const
{
    return m_impl->bus != nullptr;
}

int ControlServer::fd() const
{
    return m_impl->bus != nullptr ? sd_bus_get_fd(m_impl->bus) : -1;
}

short ControlServer::events() const
{
    if (m_impl->bus == nullptr) {
        return 0;
    }
    const int events = sd_bus_get_events(m_impl->bus);
    return events < 0 ? 0 : static_cast<short>(events);
}

int ControlServer::pollTimeoutMs() const
{
    if (m_impl->bus == nullptr) {
        return -1;
    }
    if (!m_impl->waiting.empty() || m_impl->pendingActivations > 0) {
        return 0;
    }
    std::uint64_t deadline = 0;
    if (sd_bus_get_timeout(m_impl->bus, &deadline) < 0 || deadline == UINT64_MAX) {
        return -1;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nowUsec = static_cast<std::uint64_t>(now.tv_sec) * 1000000u
                                  + static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
    if (deadline <= nowUsec) {
        return 0;
    }
    const std::uint64_t ms = (deadline - nowUsec + 999) / 1000;
    return ms > 0x7fffffff ? 0x7fffffff : static_cast<int>(ms);
}

void ControlServer::process()
{
    // Keep this object alive while handlers run: one of them may stop the server.
    const std::shared_ptr<Impl> impl = m_impl;
    // A bounded batch keeps a flood of calls from starving the owner's event loop; the
    // time-out is 0 while messages remain queued, so the loop comes straight back.
    for (int i = 0; i < kDispatchBatch && impl->bus != nullptr; ++i) {
        const int r = sd_bus_process(impl->bus, nullptr);
        if (r < 0) {
            impl->close();
            return;
        }
        if (r == 0) {
            break;
        }
    }
    impl->runActivations();
    impl->runHandlers();
}

void ControlServer::setActivityCallback(std::function<void()> callback)
{
    m_impl->activity = std::move(callback);
}

} // namespace kestio
