#pragma once

#include <filesystem>
#include <string>

#include <sys/types.h>

namespace kestio::test {

// A dbus-daemon of the test's own, listening on a socket in `folder`, open to every
// user id (the folder's permissions decide who reaches it). Points
// DBUS_SESSION_BUS_ADDRESS of this process at it; stopped when the object goes away.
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
};

} // namespace kestio::test
