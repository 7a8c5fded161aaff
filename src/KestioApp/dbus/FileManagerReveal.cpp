#include "KestioAppCore/FileManagerReveal.h"

#include "dbus/SessionBus.h"

#include <QDesktopServices>
#include <QPointer>

#include <systemd/sd-bus.h>

namespace kestio {

namespace {

constexpr const char *kService = "org.freedesktop.FileManager1";
constexpr const char *kPath = "/org/freedesktop/FileManager1";
constexpr const char *kInterface = "org.freedesktop.FileManager1";
// File managers answer at once; one that hangs falls back to the folder.
constexpr std::uint64_t kTimeoutUsec = 5'000'000;

// What the reply needs, freed with the call's slot however the call ends.
struct PendingReveal
{
    QPointer<FileManagerReveal> owner;
    std::function<void()> fallBack;
};

void destroyPending(void *userdata) noexcept
{
    delete static_cast<PendingReveal *>(userdata);
}

int replied(sd_bus_message *reply, void *userdata, sd_bus_error *) noexcept
{
    auto *pending = static_cast<PendingReveal *>(userdata);
    if (sd_bus_message_is_method_error(reply, nullptr) && pending->owner) {
        // Queued: the fallback may open a window, which is not done inside sd-bus.
        QMetaObject::invokeMethod(pending->owner.data(), pending->fallBack, Qt::QueuedConnection);
    }
    return 0;
}

struct MessageUnref
{
    void operator()(sd_bus_message *message) const { sd_bus_message_unref(message); }
};

} // namespace

FileManagerReveal::FileManagerReveal(OpenFolder openFolder, QObject *parent)
    : QObject(parent)
    , m_openFolder(std::move(openFolder))
{
    if (!m_openFolder) {
        m_openFolder = [](const QUrl &url) {
            QDesktopServices::openUrl(url);
        };
    }
}

FileManagerReveal::~FileManagerReveal() = default;

void FileManagerReveal::reveal(const std::filesystem::path &file)
{
    if (!m_triedBus) {
        m_triedBus = true;
        m_bus = dbus::SessionBus::open(this);
    }
    if (!m_bus || !call(file)) {
        openFolderOf(file);
    }
}

bool FileManagerReveal::call(const std::filesystem::path &file)
{
    const QByteArray uri = QUrl::fromLocalFile(QString::fromStdString(file.string())).toEncoded();
    sd_bus_message *raw = nullptr;
    if (sd_bus_message_new_method_call(m_bus->bus(), &raw, kService, kPath, kInterface, "ShowItems")
        < 0) {
        return false;
    }
    const std::unique_ptr<sd_bus_message, MessageUnref> message(raw);
    const char *uris[] = {uri.constData(), nullptr};
    if (sd_bus_message_append_strv(message.get(), const_cast<char **>(uris)) < 0
        || sd_bus_message_append(message.get(), "s", "") < 0) {
        return false;
    }
    auto *pending = new PendingReveal{this, [this, file] {
                                          openFolderOf(file);
                                      }};
    sd_bus_slot *slot = nullptr;
    if (sd_bus_call_async(m_bus->bus(), &slot, message.get(), replied, pending, kTimeoutUsec) < 0) {
        delete pending;
        return false;
    }
    sd_bus_slot_set_destroy_callback(slot, destroyPending);
    // The bus keeps the call until its reply or time-out, which frees what it needs.
    sd_bus_slot_set_floating(slot, 1);
    m_bus->rearm();
    return true;
}

void FileManagerReveal::openFolderOf(const std::filesystem::path &file)
{
    m_openFolder(QUrl::fromLocalFile(QString::fromStdString(file.parent_path().string())));
}

} // namespace kestio
