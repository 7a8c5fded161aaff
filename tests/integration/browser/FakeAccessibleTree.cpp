#include "FakeAccessibleTree.h"

#include <systemd/sd-bus.h>

#include <cmath>
#include <stdexcept>
#include <string_view>

namespace kestio::test {

namespace {

constexpr std::string_view kAccessible = "org.a11y.atspi.Accessible";
constexpr std::string_view kComponent = "org.a11y.atspi.Component";
constexpr std::string_view kDocument = "org.a11y.atspi.Document";
constexpr std::string_view kProperties = "org.freedesktop.DBus.Properties";
constexpr int kShowing = 25;

sd_bus *busOf(void *bus)
{
    return static_cast<sd_bus *>(bus);
}

} // namespace

struct FakeAccessibleTree::Access
{
    static int onMessage(sd_bus_message *message, void *data, sd_bus_error *error)
    {
        return static_cast<FakeAccessibleTree *>(data)->answer(message, error);
    }
};

int FakeAccessibleTree::answer(sd_bus_message *message, sd_bus_error *error)
{
    const std::string_view path = sd_bus_message_get_path(message);
    const std::string_view interface =
        sd_bus_message_get_interface(message) ? sd_bus_message_get_interface(message) : "";
    const std::string_view member = sd_bus_message_get_member(message);
    if (path == "/org/a11y/bus") {
        if (member == "GetAddress") {
            return sd_bus_reply_method_return(message, "s", m_address.c_str());
        }
        if (interface == kProperties && member == "Get") {
            return sd_bus_reply_method_return(message, "v", "b", 1);
        }
        return 0;
    }
    if (path == "/org/a11y/atspi/accessible/root" && member == "GetChildren") {
        const char *unique = nullptr;
        sd_bus_get_unique_name(busOf(m_bus), &unique);
        return sd_bus_reply_method_return(message, "a(so)", 1, unique, "/app");
    }
    if (path == "/org/a11y/atspi/registry") {
        return sd_bus_reply_method_return(message, "");
    }

    std::unique_lock guard(m_lock);
    const auto it = m_nodes.find(std::string(path));
    if (it == m_nodes.end()) {
        return 0;
    }
    ++m_calls[std::string(path)];
    const Node node = it->second;
    guard.unlock();
    if (node.broken) {
        return sd_bus_error_set(error, "org.freedesktop.DBus.Error.Failed", "broken");
    }
    sd_bus_message *reply = nullptr;
    auto send = [&](int r) {
        if (r >= 0) {
            r = sd_bus_send(nullptr, reply, nullptr);
        }
        sd_bus_message_unref(reply);
        return r < 0 ? r : 1;
    };
    if (interface == kAccessible && member == "GetRole") {
        return sd_bus_reply_method_return(message, "u", node.role);
    }
    if (interface == kAccessible && member == "GetState") {
        const std::uint32_t low = node.showing ? (1u << kShowing) : 0;
        return sd_bus_reply_method_return(message, "au", 2, low, 0u);
    }
    if (interface == kAccessible && member == "GetChildren") {
        const char *unique = nullptr;
        sd_bus_get_unique_name(busOf(m_bus), &unique);
        int r = sd_bus_message_new_method_return(message, &reply);
        if (r >= 0) {
            r = sd_bus_message_open_container(reply, 'a', "(so)");
        }
        for (const std::string &child : node.children) {
            if (r >= 0) {
                r = sd_bus_message_append(reply, "(so)", unique, child.c_str());
            }
        }
        if (r >= 0) {
            r = sd_bus_message_close_container(reply);
        }
        return send(r);
    }
    if (interface == kComponent && member == "GetExtents") {
        const Rect &e = node.extents;
        return sd_bus_reply_method_return(message,
                                          "(iiii)",
                                          std::int32_t(std::lround(e.minX())),
                                          std::int32_t(std::lround(e.minY())),
                                          std::int32_t(std::lround(e.width())),
                                          std::int32_t(std::lround(e.height())));
    }
    if (interface == kProperties && member == "Get") {
        const char *asked = nullptr;
        const char *property = nullptr;
        if (sd_bus_message_read(message, "ss", &asked, &property) >= 0 && asked && property
            && std::string_view(asked) == kAccessible && std::string_view(property) == "Name") {
            return sd_bus_reply_method_return(message, "v", "s", node.name.c_str());
        }
        return 0;
    }
    if (interface == kDocument && member == "GetAttributes" && node.document) {
        int r = sd_bus_message_new_method_return(message, &reply);
        if (r >= 0) {
            r = sd_bus_message_open_container(reply, 'a', "{ss}");
        }
        for (const auto &[key, value] : *node.document) {
            if (r >= 0) {
                r = sd_bus_message_append(reply, "{ss}", key.c_str(), value.c_str());
            }
        }
        if (r >= 0) {
            r = sd_bus_message_close_container(reply);
        }
        return send(r);
    }
    return 0;
}

FakeAccessibleTree::FakeAccessibleTree(std::string busAddress)
    : m_address(std::move(busAddress))
{
    sd_bus *bus = nullptr;
    if (sd_bus_new(&bus) < 0) {
        throw std::runtime_error("sd_bus_new failed");
    }
    m_bus = bus;
    if (sd_bus_set_address(bus, m_address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0
        || sd_bus_start(bus) < 0
        || sd_bus_add_fallback(bus, nullptr, "/", &Access::onMessage, this) < 0
        || sd_bus_request_name(bus, "org.a11y.Bus", 0) < 0
        || sd_bus_request_name(bus, "org.a11y.atspi.Registry", 0) < 0) {
        sd_bus_flush_close_unref(bus);
        throw std::runtime_error("the fake accessibility bus did not start");
    }
    m_thread = std::thread([this] { serve(); });
}

FakeAccessibleTree::~FakeAccessibleTree()
{
    {
        const std::lock_guard guard(m_lock);
        m_stop = true;
    }
    m_thread.join();
    sd_bus_flush_close_unref(busOf(m_bus));
}

void FakeAccessibleTree::serve()
{
    for (;;) {
        {
            const std::lock_guard guard(m_lock);
            if (m_stop) {
                return;
            }
        }
        const int r = sd_bus_process(busOf(m_bus), nullptr);
        if (r < 0) {
            return;
        }
        if (r == 0) {
            sd_bus_wait(busOf(m_bus), 20'000);
        }
    }
}

void FakeAccessibleTree::set(const std::string &path, Node node)
{
    const std::lock_guard guard(m_lock);
    m_nodes[path] = std::move(node);
}

void FakeAccessibleTree::setExtents(const std::string &path, Rect extents)
{
    const std::lock_guard guard(m_lock);
    m_nodes.at(path).extents = extents;
}

int FakeAccessibleTree::calls()
{
    const std::lock_guard guard(m_lock);
    int total = 0;
    for (const auto &[path, count] : m_calls) {
        total += count;
    }
    return total;
}

int FakeAccessibleTree::calls(const std::string &path)
{
    const std::lock_guard guard(m_lock);
    const auto it = m_calls.find(path);
    return it == m_calls.end() ? 0 : it->second;
}

} // namespace kestio::test
