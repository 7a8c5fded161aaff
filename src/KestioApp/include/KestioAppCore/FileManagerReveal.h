#pragma once

#include <QObject>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>

namespace kestio {

namespace dbus {
class SessionBus;
}

// Shows one file selected in the desktop's file manager: ShowItems of
// org.freedesktop.FileManager1 on the session bus; when no file manager answers it, or
// there is no session bus, the file's folder is opened with the desktop's default handler
// instead. Never runs a command line. Main thread; owns its bus connection, opened on first
// use.
class FileManagerReveal final : public QObject
{
    Q_OBJECT

public:
    using OpenFolder = std::function<void(const QUrl &)>;

    // Without `openFolder`, QDesktopServices::openUrl.
    explicit FileManagerReveal(OpenFolder openFolder = {}, QObject *parent = nullptr);
    ~FileManagerReveal() override;

    void reveal(const std::filesystem::path &file);

private:
    // Whether the call was queued.
    bool call(const std::filesystem::path &file);
    void openFolderOf(const std::filesystem::path &file);

    OpenFolder m_openFolder;
    std::unique_ptr<dbus::SessionBus> m_bus;
    bool m_triedBus = false;
};

} // namespace kestio
