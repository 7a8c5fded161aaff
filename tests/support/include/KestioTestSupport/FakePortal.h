#pragma once

#include <cstdint>
#include <memory>
#include <optional>

namespace kestio::test {

// The desktop portal's Settings service (Read, SettingChanged) for the two settings the
// studio reads: "color-scheme" of "org.freedesktop.appearance" and "enable-animations" of
// "org.gnome.desktop.interface". It owns org.freedesktop.portal.Desktop on the session bus
// DBUS_SESSION_BUS_ADDRESS names (a test::PrivateBus), served from a thread of its own, and
// answers Read with the value wrapped in two variants as portals do. A setting without a
// value answers Read with an error. Any thread.
class FakePortalSettings
{
public:
    struct Values
    {
        std::optional<std::uint32_t> colorScheme;
        std::optional<bool> enableAnimations;
    };

    explicit FakePortalSettings(Values values);
    ~FakePortalSettings();
    FakePortalSettings(const FakePortalSettings &) = delete;
    FakePortalSettings &operator=(const FakePortalSettings &) = delete;

    // Stores the value and emits SettingChanged for it.
    void setColorScheme(std::uint32_t colorScheme);
    void setEnableAnimations(bool enableAnimations);

private:
    struct Service;
    std::unique_ptr<Service> m_service;
};

} // namespace kestio::test
