#include "KestioTestSupport/FakePortal.h"

#include <systemd/sd-bus.h>

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kestio::test {

namespace {

constexpr const char *kName = "org.freedesktop.portal.Desktop";
constexpr const char *kPath = "/org/freedesktop/portal/desktop";
constexpr const char *kInterface = "org.freedesktop.portal.Settings";
constexpr const char *kAppearance = "org.freedesktop.appearance";
constexpr const char *kColorScheme = "color-scheme";
constexpr const char *kDesktopInterface = "org.gnome.desktop.interface";
constexpr const char *kAnimations = "enable-animations";

enum class Setting {
    ColorScheme,
    Animations,
};

} // namespace

struct FakePortalSettings::Service
{
    // Guards `values` and `changed`, shared with the serving thread.
    std::mutex lock;
    Values values;
    std::vector<Setting> changed;
    int wake = -1;
    bool stopping = false;
    sd_bus *bus = nullptr;
    sd_bus_slot *object = nullptr;
    std::thread thread;

    static int read(sd_bus_message *call, void *userdata, sd_bus_error *error) noexcept
    {
        auto *self = static_cast<Service *>(userdata);
        const char *space = nullptr;
        const char *key = nullptr;
        if (sd_bus_message_read(call, "ss", &space, &key) < 0) {
            return -EINVAL;
        }
        Values now;
        {
            std::lock_guard guard(self->lock);
            now = self->values;
        }
        sd_bus_message *reply = nullptr;
        int rc = 0;
        if (std::strcmp(space, kAppearance) == 0 && std::strcmp(key, kColorScheme) == 0
            && now.colorScheme) {
            rc = sd_bus_message_new_method_return(call, &reply);
            if (rc >= 0) {
                rc = sd_bus_message_append(reply, "v", "v", "u", *now.colorScheme);
            }
        } else if (std::strcmp(space, kDesktopInterface) == 0 && std::strcmp(key, kAnimations) == 0
                   && now.enableAnimations) {
            rc = sd_bus_message_new_method_return(call, &reply);
            if (rc >= 0) {
                rc = sd_bus_message_append(reply, "v", "v", "b", int(*now.enableAnimations));
            }
        } else {
            sd_bus_error_set_const(error,
                                   "org.freedesktop.portal.Error.NotFound",
                                   "Requested setting not found");
            return -ENOENT;
        }
        if (rc >= 0) {
            rc = sd_bus_send(nullptr, reply, nullptr);
        }
        sd_bus_message_unref(reply);
        return rc < 0 ? rc : 1;
    }

    void announce(Setting setting, const Values &now)
    {
        if (setting == Setting::ColorScheme && now.colorScheme) {
            sd_bus_emit_signal(bus,
                               kPath,
                               kInterface,
                               "SettingChanged",
                               "ssv",
                               kAppearance,
                               kColorScheme,
                               "u",
                               *now.colorScheme);
        } else if (setting == Setting::Animations && now.enableAnimations) {
            sd_bus_emit_signal(bus,
                               kPath,
                               kInterface,
                               "SettingChanged",
                               "ssv",
                               kDesktopInterface,
                               kAnimations,
                               "b",
                               int(*now.enableAnimations));
        }
    }

    void serve()
    {
        for (;;) {
            std::vector<Setting> pending;
            Values now;
            {
                std::lock_guard guard(lock);
                if (stopping) {
                    return;
                }
                pending.swap(changed);
                now = values;
            }
            for (Setting setting : pending) {
                announce(setting, now);
            }
            while (sd_bus_process(bus, nullptr) > 0) {
            }
            sd_bus_flush(bus);
            pollfd fds[2] = {{sd_bus_get_fd(bus), short(sd_bus_get_events(bus)), 0},
                             {wake, POLLIN, 0}};
            ::poll(fds, 2, 200);
            if (fds[1].revents & POLLIN) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t n = ::read(wake, &count, sizeof count);
            }
        }
    }

    void poke()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake, &one, sizeof one);
    }
};

FakePortalSettings::FakePortalSettings(Values values)
    : m_service(std::make_unique<Service>())
{
    static const sd_bus_vtable kSettingsVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Read", "ss", "v", &Service::read, 0),
        SD_BUS_SIGNAL("SettingChanged", "ssv", 0),
        SD_BUS_VTABLE_END,
    };
    Service &s = *m_service;
    s.values = values;
    s.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (sd_bus_open_user(&s.bus) < 0
        || sd_bus_add_object_vtable(s.bus, &s.object, kPath, kInterface, kSettingsVtable, &s) < 0
        || sd_bus_request_name(s.bus, kName, 0) < 0) {
        sd_bus_slot_unref(s.object);
        sd_bus_flush_close_unref(s.bus);
        ::close(s.wake);
        throw std::runtime_error("the fake portal cannot serve on the session bus");
    }
    s.thread = std::thread([&s] { s.serve(); });
}

FakePortalSettings::~FakePortalSettings()
{
    Service &s = *m_service;
    {
        std::lock_guard guard(s.lock);
        s.stopping = true;
    }
    s.poke();
    s.thread.join();
    sd_bus_slot_unref(s.object);
    sd_bus_flush_close_unref(s.bus);
    ::close(s.wake);
}

void FakePortalSettings::setColorScheme(std::uint32_t colorScheme)
{
    {
        std::lock_guard guard(m_service->lock);
        m_service->values.colorScheme = colorScheme;
        m_service->changed.push_back(Setting::ColorScheme);
    }
    m_service->poke();
}

void FakePortalSettings::setEnableAnimations(bool enableAnimations)
{
    {
        std::lock_guard guard(m_service->lock);
        m_service->values.enableAnimations = enableAnimations;
        m_service->changed.push_back(Setting::Animations);
    }
    m_service->poke();
}

} // namespace kestio::test
