#include "atspi/Client.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string_view>
#include <utility>

namespace kestio::atspi {

namespace {

constexpr const char *kRegistry = "org.a11y.atspi.Registry";
constexpr const char *kRootPath = "/org/a11y/atspi/accessible/root";
constexpr const char *kNullPath = "/org/a11y/atspi/null";
constexpr const char *kAccessible = "org.a11y.atspi.Accessible";
constexpr const char *kComponent = "org.a11y.atspi.Component";
constexpr const char *kText = "org.a11y.atspi.Text";
constexpr std::uint32_t kScreenCoordinates = 0;
// How long the launcher may take to hand out the bus address (it may be activated).
constexpr std::uint64_t kLauncherTimeoutMicroseconds = 2'000'000;
// Focus events read per readEvents call, so a flood cannot hold the thread.
constexpr int kEventsPerRead = 256;

struct BusUnref
{
    void operator()(sd_bus *bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref
{
    void operator()(sd_bus_message *message) const { sd_bus_message_unref(message); }
};
struct SlotUnref
{
    void operator()(sd_bus_slot *slot) const { sd_bus_slot_unref(slot); }
};
using Bus = std::unique_ptr<sd_bus, BusUnref>;
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;
using Slot = std::unique_ptr<sd_bus_slot, SlotUnref>;

class Error
{
public:
    Error() = default;
    ~Error() { sd_bus_error_free(&m_error); }
    Error(const Error &) = delete;
    Error &operator=(const Error &) = delete;
    sd_bus_error *get() { return &m_error; }

private:
    sd_bus_error m_error = SD_BUS_ERROR_NULL;
};

Message newCall(sd_bus *bus,
                const char *destination,
                const char *path,
                const char *interface,
                const char *member)
{
    sd_bus_message *message = nullptr;
    if (sd_bus_message_new_method_call(bus, &message, destination, path, interface, member) < 0) {
        return nullptr;
    }
    return Message(message);
}

Message call(sd_bus *bus, const Message &request, std::uint64_t timeoutMicroseconds)
{
    if (!request) {
        return nullptr;
    }
    Error error;
    sd_bus_message *reply = nullptr;
    if (sd_bus_call(bus, request.get(), timeoutMicroseconds, error.get(), &reply) < 0) {
        return nullptr;
    }
    return Message(reply);
}

// Component extents come as a struct "(iiii)", text extents as four bare integers "iiii".
std::optional<Rect> readBox(sd_bus_message *reply, const char *signature = "(iiii)")
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (sd_bus_message_read(reply, signature, &x, &y, &width, &height) < 0) {
        return std::nullopt;
    }
    return Rect{double(x), double(y), double(width), double(height)};
}

std::optional<ObjectRef> readObject(sd_bus_message *reply)
{
    const char *bus = nullptr;
    const char *path = nullptr;
    if (sd_bus_message_read(reply, "(so)", &bus, &path) < 0 || !bus || !path) {
        return std::nullopt;
    }
    return ObjectRef{bus, path};
}

std::optional<std::uint32_t> readRole(sd_bus_message *reply)
{
    std::uint32_t value = 0;
    if (!reply || sd_bus_message_read(reply, "u", &value) < 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::vector<ObjectRef>> readChildren(sd_bus_message *reply)
{
    if (!reply || sd_bus_message_enter_container(reply, 'a', "(so)") < 0) {
        return std::nullopt;
    }
    std::vector<ObjectRef> result;
    for (;;) {
        const char *bus = nullptr;
        const char *path = nullptr;
        const int read = sd_bus_message_read(reply, "(so)", &bus, &path);
        if (read < 0) {
            return std::nullopt;
        }
        if (read == 0) {
            break;
        }
        result.push_back({bus, path});
    }
    return result;
}

std::optional<std::string> sessionGetAddress(sd_bus *session)
{
    Message reply =
        call(session,
             newCall(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"),
             kLauncherTimeoutMicroseconds);
    const char *address = nullptr;
    if (!reply || sd_bus_message_read(reply.get(), "s", &address) < 0 || !address || !*address) {
        return std::nullopt;
    }
    return std::string(address);
}

Bus openSession()
{
    sd_bus *session = nullptr;
    if (sd_bus_open_user(&session) < 0) {
        return nullptr;
    }
    return Bus(session);
}

} // namespace

bool ObjectRef::isNull() const
{
    return bus.empty() || path.empty() || path == kNullPath;
}

struct Client::Impl
{
    Bus bus;
    std::uint64_t timeout = 0;
    Slot focusMatch;
    std::map<std::string, pid_t> processes;
    std::map<std::string, ObjectRef> focused;

    Message get(const ObjectRef &object, const char *interface, const char *property)
    {
        Message request = newCall(bus.get(),
                                  object.bus.c_str(),
                                  object.path.c_str(),
                                  "org.freedesktop.DBus.Properties",
                                  "Get");
        if (!request || sd_bus_message_append(request.get(), "ss", interface, property) < 0) {
            return nullptr;
        }
        return call(bus.get(), request, timeout);
    }

    std::optional<std::int32_t>
    intProperty(const ObjectRef &object, const char *interface, const char *property)
    {
        Message reply = get(object, interface, property);
        std::int32_t value = 0;
        if (!reply || sd_bus_message_read(reply.get(), "v", "i", &value) < 0) {
            return std::nullopt;
        }
        return value;
    }

    Message method(const ObjectRef &object, const char *interface, const char *member)
    {
        return newCall(bus.get(), object.bus.c_str(), object.path.c_str(), interface, member);
    }

    // Calls `member` with arguments of `signature` and waits for its reply; null when any
    // step failed.
    template<typename... Args>
    Message ask(const ObjectRef &object,
                const char *interface,
                const char *member,
                const char *signature,
                Args... args)
    {
        Message request = method(object, interface, member);
        if (!request || sd_bus_message_append(request.get(), signature, args...) < 0) {
            return nullptr;
        }
        return call(bus.get(), request, timeout);
    }

    // Sends every request, then serves the bus until each has its answer or timed out (sd-bus
    // answers a timed-out call with an error reply). Unanswered or failed ones stay null.
    std::vector<Message> batch(std::vector<Message> requests)
    {
        struct Pending
        {
            Message reply;
            bool done = false;
        };
        std::vector<Pending> pending(requests.size());
        std::vector<Slot> slots;
        std::size_t waiting = 0;
        for (std::size_t i = 0; i < requests.size(); ++i) {
            sd_bus_slot *slot = nullptr;
            if (!requests[i]
                || sd_bus_call_async(
                       bus.get(),
                       &slot,
                       requests[i].get(),
                       [](sd_bus_message *reply, void *data, sd_bus_error *) {
                           auto *p = static_cast<Pending *>(data);
                           p->done = true;
                           if (!sd_bus_message_is_method_error(reply, nullptr)) {
                               p->reply.reset(sd_bus_message_ref(reply));
                           }
                           return 0;
                       },
                       &pending[i],
                       timeout)
                       < 0) {
                pending[i].done = true;
                continue;
            }
            slots.emplace_back(slot);
            ++waiting;
        }
        // Each call times out on its own; this bounds the loop should the bus go quiet.
        const std::uint64_t limit = timeout + 50'000;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(limit);
        auto remaining = [&] {
            return static_cast<std::size_t>(
                std::count_if(pending.begin(), pending.end(), [](const Pending &p) {
                    return !p.done;
                }));
        };
        while (waiting > 0 && remaining() > 0 && std::chrono::steady_clock::now() < deadline) {
            const int r = sd_bus_process(bus.get(), nullptr);
            if (r < 0) {
                break;
            }
            if (r == 0) {
                sd_bus_wait(bus.get(), limit);
            }
        }
        std::vector<Message> replies;
        replies.reserve(pending.size());
        for (Pending &p : pending) {
            replies.push_back(std::move(p.reply));
        }
        return replies;
    }

    static int onStateChanged(sd_bus_message *message, void *data, sd_bus_error *)
    {
        auto *self = static_cast<Impl *>(data);
        const char *detail = nullptr;
        std::int32_t gained = 0;
        std::int32_t unused = 0;
        if (sd_bus_message_read(message, "sii", &detail, &gained, &unused) < 0 || !detail) {
            return 0;
        }
        const char *sender = sd_bus_message_get_sender(message);
        const char *path = sd_bus_message_get_path(message);
        if (!sender || !path || std::string_view(detail) != "focused") {
            return 0;
        }
        if (gained) {
            self->focused[sender] = ObjectRef{sender, path};
        } else if (auto it = self->focused.find(sender);
                   it != self->focused.end() && it->second.path == path) {
            self->focused.erase(it);
        }
        return 0;
    }

    void listenForFocus()
    {
        sd_bus_slot *slot = nullptr;
        if (sd_bus_add_match(bus.get(),
                             &slot,
                             "type='signal',interface='org.a11y.atspi.Event.Object',"
                             "member='StateChanged',arg0='focused'",
                             &Impl::onStateChanged,
                             this)
            >= 0) {
            focusMatch.reset(slot);
        }
        // Toolkits send focus events only while someone has asked the registry for them.
        Message request = newCall(bus.get(),
                                  kRegistry,
                                  "/org/a11y/atspi/registry",
                                  "org.a11y.atspi.Registry",
                                  "RegisterEvent");
        if (request
            && sd_bus_message_append(request.get(), "sass", "object:state-changed:focused", 0, "")
                   >= 0) {
            call(bus.get(), request, timeout);
        }
    }
};

Client::Client(std::unique_ptr<Impl> impl)
    : m_impl(std::move(impl))
{}

Client::~Client() = default;

std::unique_ptr<Client> Client::open(std::chrono::microseconds callTimeout)
{
    Bus session = openSession();
    if (!session) {
        return nullptr;
    }
    const std::optional<std::string> address = sessionGetAddress(session.get());
    if (!address) {
        return nullptr;
    }
    sd_bus *raw = nullptr;
    if (sd_bus_new(&raw) < 0) {
        return nullptr;
    }
    Bus bus(raw);
    if (sd_bus_set_address(bus.get(), address->c_str()) < 0
        || sd_bus_set_bus_client(bus.get(), 1) < 0 || sd_bus_start(bus.get()) < 0) {
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->bus = std::move(bus);
    impl->timeout = static_cast<std::uint64_t>(std::max<std::int64_t>(callTimeout.count(), 1));
    impl->listenForFocus();
    return std::unique_ptr<Client>(new Client(std::move(impl)));
}

std::optional<pid_t> Client::processOf(const std::string &bus)
{
    if (auto it = m_impl->processes.find(bus); it != m_impl->processes.end()) {
        return it->second;
    }
    Message request = newCall(m_impl->bus.get(),
                              "org.freedesktop.DBus",
                              "/org/freedesktop/DBus",
                              "org.freedesktop.DBus",
                              "GetConnectionUnixProcessID");
    if (!request || sd_bus_message_append(request.get(), "s", bus.c_str()) < 0) {
        return std::nullopt;
    }
    Message reply = call(m_impl->bus.get(), request, m_impl->timeout);
    std::uint32_t pid = 0;
    if (!reply || sd_bus_message_read(reply.get(), "u", &pid) < 0 || pid == 0) {
        return std::nullopt;
    }
    // Unique names are never reused on one bus, so the answer holds for good.
    m_impl->processes[bus] = static_cast<pid_t>(pid);
    return static_cast<pid_t>(pid);
}

std::optional<ObjectRef> Client::applicationOf(pid_t pid)
{
    if (pid <= 0) {
        return std::nullopt;
    }
    const std::optional<std::vector<ObjectRef>> applications =
        children(ObjectRef{kRegistry, kRootPath});
    if (!applications) {
        return std::nullopt;
    }
    for (const ObjectRef &application : *applications) {
        if (application.isNull()) {
            continue;
        }
        if (processOf(application.bus) == pid) {
            return application;
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> Client::rawRole(const ObjectRef &object)
{
    Message reply =
        call(m_impl->bus.get(), m_impl->method(object, kAccessible, "GetRole"), m_impl->timeout);
    return readRole(reply.get());
}

std::optional<Role> Client::role(const ObjectRef &object)
{
    const std::optional<std::uint32_t> value = rawRole(object);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<Role>(*value);
}

std::optional<StateSet> Client::states(const ObjectRef &object)
{
    Message reply =
        call(m_impl->bus.get(), m_impl->method(object, kAccessible, "GetState"), m_impl->timeout);
    if (!reply || sd_bus_message_enter_container(reply.get(), 'a', "u") < 0) {
        return std::nullopt;
    }
    std::uint64_t bits = 0;
    for (unsigned word = 0; word < 2; ++word) {
        std::uint32_t value = 0;
        const int read = sd_bus_message_read(reply.get(), "u", &value);
        if (read < 0) {
            return std::nullopt;
        }
        if (read == 0) {
            break;
        }
        bits |= std::uint64_t{value} << (32 * word);
    }
    return StateSet(bits);
}

std::optional<ObjectRef> Client::parent(const ObjectRef &object)
{
    Message reply = m_impl->get(object, kAccessible, "Parent");
    if (!reply || sd_bus_message_enter_container(reply.get(), 'v', "(so)") < 0) {
        return std::nullopt;
    }
    std::optional<ObjectRef> result = readObject(reply.get());
    if (!result || result->isNull()) {
        return std::nullopt;
    }
    return result;
}

std::optional<std::vector<ObjectRef>> Client::children(const ObjectRef &object)
{
    Message reply = call(m_impl->bus.get(),
                         m_impl->method(object, kAccessible, "GetChildren"),
                         m_impl->timeout);
    return readChildren(reply.get());
}

std::optional<Rect> Client::extents(const ObjectRef &object)
{
    Message reply = m_impl->ask(object, kComponent, "GetExtents", "u", kScreenCoordinates);
    return reply ? readBox(reply.get()) : std::nullopt;
}

std::vector<std::optional<std::uint32_t>> Client::rawRoles(const std::vector<ObjectRef> &objects)
{
    std::vector<Message> requests;
    for (const ObjectRef &object : objects) {
        requests.push_back(m_impl->method(object, kAccessible, "GetRole"));
    }
    std::vector<std::optional<std::uint32_t>> roles;
    for (const Message &reply : m_impl->batch(std::move(requests))) {
        roles.push_back(readRole(reply.get()));
    }
    return roles;
}

std::vector<std::optional<std::vector<ObjectRef>>>
Client::childrenOf(const std::vector<ObjectRef> &objects)
{
    std::vector<Message> requests;
    for (const ObjectRef &object : objects) {
        requests.push_back(m_impl->method(object, kAccessible, "GetChildren"));
    }
    std::vector<std::optional<std::vector<ObjectRef>>> children;
    for (const Message &reply : m_impl->batch(std::move(requests))) {
        children.push_back(readChildren(reply.get()));
    }
    return children;
}

std::optional<std::string> Client::name(const ObjectRef &object)
{
    Message reply = m_impl->get(object, kAccessible, "Name");
    const char *value = nullptr;
    if (!reply || sd_bus_message_read(reply.get(), "v", "s", &value) < 0 || !value) {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<std::map<std::string, std::string>>
Client::documentAttributes(const ObjectRef &object)
{
    Message reply = call(m_impl->bus.get(),
                         m_impl->method(object, "org.a11y.atspi.Document", "GetAttributes"),
                         m_impl->timeout);
    if (!reply || sd_bus_message_enter_container(reply.get(), 'a', "{ss}") < 0) {
        return std::nullopt;
    }
    std::map<std::string, std::string> result;
    for (;;) {
        const char *key = nullptr;
        const char *value = nullptr;
        const int read = sd_bus_message_read(reply.get(), "{ss}", &key, &value);
        if (read < 0) {
            return std::nullopt;
        }
        if (read == 0) {
            break;
        }
        result.emplace(key, value);
    }
    return result;
}

std::optional<ObjectRef> Client::accessibleAtPoint(const ObjectRef &object, int x, int y)
{
    Message reply = m_impl->ask(object,
                                kComponent,
                                "GetAccessibleAtPoint",
                                "iiu",
                                std::int32_t(x),
                                std::int32_t(y),
                                kScreenCoordinates);
    std::optional<ObjectRef> result = reply ? readObject(reply.get()) : std::nullopt;
    if (!result || result->isNull()) {
        return std::nullopt;
    }
    return result;
}

std::optional<int> Client::caretOffset(const ObjectRef &object)
{
    return m_impl->intProperty(object, kText, "CaretOffset");
}

std::optional<int> Client::characterCount(const ObjectRef &object)
{
    return m_impl->intProperty(object, kText, "CharacterCount");
}

std::optional<Rect> Client::characterExtents(const ObjectRef &object, int offset)
{
    Message reply = m_impl->ask(object,
                                kText,
                                "GetCharacterExtents",
                                "iu",
                                std::int32_t(offset),
                                kScreenCoordinates);
    return reply ? readBox(reply.get(), "iiii") : std::nullopt;
}

std::optional<int> Client::selectionCount(const ObjectRef &object)
{
    Message reply =
        call(m_impl->bus.get(), m_impl->method(object, kText, "GetNSelections"), m_impl->timeout);
    std::int32_t value = 0;
    if (!reply || sd_bus_message_read(reply.get(), "i", &value) < 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::pair<int, int>> Client::selection(const ObjectRef &object, int index)
{
    Message reply = m_impl->ask(object, kText, "GetSelection", "i", std::int32_t(index));
    std::int32_t start = 0;
    std::int32_t end = 0;
    if (!reply || sd_bus_message_read(reply.get(), "ii", &start, &end) < 0) {
        return std::nullopt;
    }
    return std::pair<int, int>{start, end};
}

std::optional<Rect> Client::rangeExtents(const ObjectRef &object, int start, int end)
{
    Message reply = m_impl->ask(object,
                                kText,
                                "GetRangeExtents",
                                "iiu",
                                std::int32_t(start),
                                std::int32_t(end),
                                kScreenCoordinates);
    return reply ? readBox(reply.get(), "iiii") : std::nullopt;
}

std::optional<ObjectRef> Client::focusedMatch(const ObjectRef &root)
{
    Message request = m_impl->method(root, "org.a11y.atspi.Collection", "GetMatches");
    constexpr std::int32_t kMatchAll = 1;
    constexpr std::int32_t kMatchInvalid = 0;
    constexpr std::uint32_t kSortCanonical = 1;
    const std::int32_t focusedBit = std::int32_t{1} << unsigned(State::Focused);
    if (!request
        || sd_bus_message_append(request.get(),
                                 "(aiia{ss}iaiiasib)uib",
                                 2,
                                 focusedBit,
                                 0,
                                 kMatchAll,
                                 0,
                                 kMatchInvalid,
                                 0,
                                 kMatchInvalid,
                                 0,
                                 kMatchInvalid,
                                 0,
                                 kSortCanonical,
                                 std::int32_t{1},
                                 1)
               < 0) {
        return std::nullopt;
    }
    Message reply = call(m_impl->bus.get(), request, m_impl->timeout);
    if (!reply || sd_bus_message_enter_container(reply.get(), 'a', "(so)") < 0) {
        return std::nullopt;
    }
    std::optional<ObjectRef> result = readObject(reply.get());
    if (!result || result->isNull()) {
        return std::nullopt;
    }
    return result;
}

std::optional<ObjectRef> Client::lastFocused(const std::string &bus)
{
    readEvents();
    if (auto it = m_impl->focused.find(bus); it != m_impl->focused.end()) {
        return it->second;
    }
    return std::nullopt;
}

void Client::readEvents()
{
    for (int i = 0; i < kEventsPerRead; ++i) {
        if (sd_bus_process(m_impl->bus.get(), nullptr) <= 0) {
            break;
        }
    }
}

namespace status {

std::optional<bool> isEnabled()
{
    Bus session = openSession();
    if (!session) {
        return std::nullopt;
    }
    Message request = newCall(session.get(),
                              "org.a11y.Bus",
                              "/org/a11y/bus",
                              "org.freedesktop.DBus.Properties",
                              "Get");
    if (!request
        || sd_bus_message_append(request.get(), "ss", "org.a11y.Status", "IsEnabled") < 0) {
        return std::nullopt;
    }
    Message reply = call(session.get(), request, kLauncherTimeoutMicroseconds);
    int value = 0;
    if (!reply || sd_bus_message_read(reply.get(), "v", "b", &value) < 0) {
        return std::nullopt;
    }
    return value != 0;
}

bool enable()
{
    Bus session = openSession();
    if (!session) {
        return false;
    }
    Message request = newCall(session.get(),
                              "org.a11y.Bus",
                              "/org/a11y/bus",
                              "org.freedesktop.DBus.Properties",
                              "Set");
    if (!request
        || sd_bus_message_append(request.get(), "ssv", "org.a11y.Status", "IsEnabled", "b", 1)
               < 0) {
        return false;
    }
    return call(session.get(), request, kLauncherTimeoutMicroseconds) != nullptr;
}

} // namespace status

} // namespace kestio::atspi
