#include "KestioAppCore/DesktopAppearance.h"

#include "dbus/SessionBus.h"

#include <KestioPresentation/SystemAppearance.h>

#include <systemd/sd-bus.h>

#include <cstring>
#include <optional>

namespace kestio {

namespace {

constexpr const char *kPortal = "org.freedesktop.portal.Desktop";
constexpr const char *kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char *kSettings = "org.freedesktop.portal.Settings";
constexpr const char *kAppearance = "org.freedesktop.appearance";
constexpr const char *kColorScheme = "color-scheme";
constexpr const char *kInterface = "org.gnome.desktop.interface";
constexpr const char *kAnimations = "enable-animations";
constexpr uint64_t kReadTimeoutUsec = 1000000;

struct Value
{
    std::optional<uint32_t> number;
    std::optional<bool> flag;
};

// The value at the message's read position: portals wrap it in one or two variants.
Value readValue(sd_bus_message *message)
{
    Value value;
    int depth = 0;
    for (;;) {
        char type = 0;
        const char *contents = nullptr;
        if (sd_bus_message_peek_type(message, &type, &contents) <= 0) {
            break;
        }
        if (type == SD_BUS_TYPE_VARIANT) {
            if (sd_bus_message_enter_container(message, SD_BUS_TYPE_VARIANT, contents) < 0) {
                break;
            }
            ++depth;
            continue;
        }
        if (type == SD_BUS_TYPE_UINT32) {
            uint32_t number = 0;
            if (sd_bus_message_read_basic(message, type, &number) >= 0) {
                value.number = number;
            }
        } else if (type == SD_BUS_TYPE_INT32) {
            int32_t number = 0;
            if (sd_bus_message_read_basic(message, type, &number) >= 0 && number >= 0) {
                value.number = static_cast<uint32_t>(number);
            }
        } else if (type == SD_BUS_TYPE_BOOLEAN) {
            int flag = 0;
            if (sd_bus_message_read_basic(message, type, &flag) >= 0) {
                value.flag = flag != 0;
            }
        }
        break;
    }
    while (depth-- > 0) {
        sd_bus_message_exit_container(message);
    }
    return value;
}

void store(SystemAppearance &appearance, const char *space, const char *key, const Value &value)
{
    if (std::strcmp(space, kAppearance) == 0 && std::strcmp(key, kColorScheme) == 0) {
        appearance.setPrefersDark(value.number == 1u);
    } else if (std::strcmp(space, kInterface) == 0 && std::strcmp(key, kAnimations) == 0) {
        appearance.setReducedMotion(value.flag == false);
    }
}

int settingChanged(sd_bus_message *message, void *userdata, sd_bus_error *) noexcept
{
    auto *appearance = static_cast<SystemAppearance *>(userdata);
    const char *space = nullptr;
    const char *key = nullptr;
    if (sd_bus_message_read(message, "ss", &space, &key) < 0 || !space || !key) {
        return 0;
    }
    store(*appearance, space, key, readValue(message));
    return 0;
}

} // namespace

DesktopAppearance::DesktopAppearance(SystemAppearance &appearance, QObject *parent)
    : QObject(parent)
    , m_appearance(appearance)
{}

DesktopAppearance::~DesktopAppearance()
{
    sd_bus_slot_unref(m_match);
}

void DesktopAppearance::start()
{
    m_bus = dbus::SessionBus::open(this);
    if (!m_bus) {
        return;
    }
    sd_bus_match_signal(m_bus->bus(),
                        &m_match,
                        kPortal,
                        kPortalPath,
                        kSettings,
                        "SettingChanged",
                        &settingChanged,
                        &m_appearance);
    readAll();
    m_bus->rearm();
}

void DesktopAppearance::readAll()
{
    const std::pair<const char *, const char *> settings[] = {
        {kAppearance, kColorScheme},
        {kInterface, kAnimations},
    };
    for (const auto &[space, key] : settings) {
        sd_bus_message *call = nullptr;
        sd_bus_message *reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        Value value;
        if (sd_bus_message_new_method_call(m_bus->bus(),
                                           &call,
                                           kPortal,
                                           kPortalPath,
                                           kSettings,
                                           "Read")
                >= 0
            && sd_bus_message_append(call, "ss", space, key) >= 0
            && sd_bus_call(m_bus->bus(), call, kReadTimeoutUsec, &error, &reply) >= 0) {
            value = readValue(reply);
        }
        // No portal, no such setting, or an error: the light and animated defaults.
        store(m_appearance, space, key, value);
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        sd_bus_message_unref(call);
    }
}

} // namespace kestio
