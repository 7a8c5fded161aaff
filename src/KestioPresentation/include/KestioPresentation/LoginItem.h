#pragma once

#include <filesystem>

namespace kestio {

// The studio's own entry among the programs the desktop starts at login. The platform's
// form is built by the composition root; the settings window sees only this. Main thread;
// every call is synchronous.
class LoginItem
{
public:
    // The four answers a login-item service can give; the platform's form may use fewer.
    enum class Status {
        NotRegistered,
        Enabled,
        RequiresApproval,
        NotFound,
    };

    virtual ~LoginItem() = default;

    virtual Status status() const = 0;
    // Whether the change was made; the status says what holds afterwards either way.
    virtual bool registerItem() = 0;
    virtual bool unregisterItem() = 0;
    // The folder where the user manages the desktop's login items by hand.
    virtual std::filesystem::path managementFolder() const = 0;
};

} // namespace kestio
