#pragma once

#include <KestioDomain/Geometry.h>

#include <systemd/sd-bus.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestio::test {

// A browser's accessible tree served on the test's private session bus, which also stands
// for the accessibility bus: it owns org.a11y.Bus (enabled, its address the bus's own) and
// org.a11y.atspi.Registry, whose one application (this process) is the tree's "/app".
// Served on a thread of its own; the tree may be changed while it runs. Counts the calls
// made on tree elements.
class FakeAccessibleTree
{
public:
    struct Node
    {
        std::uint32_t role = 0;
        std::string name;
        bool showing = true;
        // Every call on the element fails, so its role cannot be read.
        bool broken = false;
        Rect extents;
        std::vector<std::string> children;
        // Document attributes; none when the element has no document interface.
        std::optional<std::map<std::string, std::string>> document;
    };

    // `busAddress` is the private session bus's.
    explicit FakeAccessibleTree(std::string busAddress);
    ~FakeAccessibleTree();
    FakeAccessibleTree(const FakeAccessibleTree &) = delete;
    FakeAccessibleTree &operator=(const FakeAccessibleTree &) = delete;

    // Sets an element at an object path ("/app" is the application).
    void set(const std::string &path, Node node);
    void setExtents(const std::string &path, Rect extents);
    // Calls made on tree elements, and on one element, so far.
    int calls();
    int calls(const std::string &path);

    // Lets sd-bus callbacks reach the tree.
    struct Access;

private:
    void serve();
    int answer(sd_bus_message *message, sd_bus_error *error);

    std::string m_address;
    std::mutex m_lock;
    std::map<std::string, Node> m_nodes;
    std::map<std::string, int> m_calls;
    bool m_stop = false;
    void *m_bus = nullptr;
    std::thread m_thread;
};

// AT-SPI roles the fake trees use.
namespace role {
inline constexpr std::uint32_t application = 75;
inline constexpr std::uint32_t frame = 23;
inline constexpr std::uint32_t internalFrame = 28;
inline constexpr std::uint32_t panel = 39;
inline constexpr std::uint32_t scrollPane = 49;
inline constexpr std::uint32_t toolBar = 63;
inline constexpr std::uint32_t documentWeb = 95;
} // namespace role

} // namespace kestio::test
