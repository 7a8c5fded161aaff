#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <sys/types.h>

namespace kestio::test {

// A dbus-daemon of the test's own, listening on a socket in `folder`, open to every
// user id (the folder's permissions decide who reaches it). Points
// DBUS_SESSION_BUS_ADDRESS of this process at it and keeps the session's GSettings in memory
// (GSETTINGS_BACKEND, restored after); stopped when the object goes away.
class PrivateBus
{
public:
    explicit PrivateBus(const std::filesystem::path &folder);
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    const std::string &address() const { return m_address; }

private:
    pid_t m_pid = -1;
    std::string m_address;
    std::optional<std::string> m_previousBackend;
};

} // namespace kestio::test
