#pragma once

#include <KestioDomain/Geometry.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// Kestio's own client of the accessibility bus, on sd-bus. Every call waits for its own
// reply only, with its own time-out, and never dispatches other messages meanwhile; a
// time-out, an error or a reply of the wrong type is an absent answer. A Client belongs to
// the thread that opened it; each thread that queries opens its own.
namespace kestio::atspi {

// An accessible object: the unique bus name of its application and its object path.
struct ObjectRef
{
    std::string bus;
    std::string path;

    bool isNull() const;
    friend bool operator==(const ObjectRef &, const ObjectRef &) = default;
};

// Roles and states of the AT-SPI enumerations that Kestio reads.
enum class Role : std::uint32_t {
    CheckBox = 7,
    CheckMenuItem = 8,
    ComboBox = 11,
    Dialog = 16,
    Frame = 23,
    MenuItem = 35,
    PasswordText = 40,
    PushButton = 43,
    RadioButton = 44,
    RadioMenuItem = 45,
    Slider = 51,
    Text = 61,
    ToggleButton = 62,
    Window = 69,
    Entry = 79,
    Link = 88,
    PushButtonMenu = 129,
};

enum class State : unsigned {
    Active = 1,
    Editable = 7,
    Focused = 12,
};

class StateSet
{
public:
    StateSet() = default;
    explicit StateSet(std::uint64_t bits)
        : m_bits(bits)
    {}
    bool has(State state) const { return (m_bits >> unsigned(state)) & 1u; }

private:
    std::uint64_t m_bits = 0;
};

class Client
{
public:
    ~Client();
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    // Asks the session bus for the accessibility bus and connects to it; none when either
    // is unreachable.
    static std::unique_ptr<Client> open(std::chrono::microseconds callTimeout);

    // The registry's application whose connection belongs to the process.
    std::optional<ObjectRef> applicationOf(pid_t pid);
    std::optional<pid_t> processOf(const std::string &bus);

    std::optional<Role> role(const ObjectRef &object);
    std::optional<std::uint32_t> rawRole(const ObjectRef &object);
    std::optional<StateSet> states(const ObjectRef &object);
    std::optional<ObjectRef> parent(const ObjectRef &object);
    std::optional<std::vector<ObjectRef>> children(const ObjectRef &object);
    // Screen coordinates.
    std::optional<Rect> extents(const ObjectRef &object);
    std::optional<ObjectRef> accessibleAtPoint(const ObjectRef &object, int x, int y);

    std::optional<int> caretOffset(const ObjectRef &object);
    std::optional<int> characterCount(const ObjectRef &object);
    std::optional<Rect> characterExtents(const ObjectRef &object, int offset);
    std::optional<int> selectionCount(const ObjectRef &object);
    std::optional<std::pair<int, int>> selection(const ObjectRef &object, int index);
    std::optional<Rect> rangeExtents(const ObjectRef &object, int start, int end);

    // Collection.GetMatches for a focused object below `root`; none also when the
    // application has no collection interface.
    std::optional<ObjectRef> focusedMatch(const ObjectRef &root);
    // The last object of the application that reported gaining focus, from the focus
    // events read so far.
    std::optional<ObjectRef> lastFocused(const std::string &bus);
    // Reads the focus events that arrived, without waiting.
    void readEvents();

private:
    struct Impl;
    explicit Client(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// The session bus side of accessibility: org.a11y.Status on org.a11y.Bus.
namespace status {
// None when the session bus or the launcher does not answer.
std::optional<bool> isEnabled();
// Sets IsEnabled (never ScreenReaderEnabled); false when the launcher refused.
bool enable();
} // namespace status

} // namespace kestio::atspi
