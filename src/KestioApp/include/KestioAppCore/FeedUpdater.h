#pragma once

#include <KestioPresentation/Updater.h>

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace kestio {

class FeedTransfer;

// What one check of the feed found.
struct FeedOffer
{
    // A version newer than the running one, with the page that announces it.
    QString version;
    QUrl page;
    // The verified package in the downloads folder, when downloading automatically.
    std::optional<std::filesystem::path> package;

    friend bool operator==(const FeedOffer &, const FeedOffer &) = default;
};
struct FeedUpToDate
{
    friend bool operator==(const FeedUpToDate &, const FeedUpToDate &) = default;
};
struct FeedFailure
{
    // A text key; `detail` is the transfer's own description, when there is one.
    QString reason;
    QString detail;

    friend bool operator==(const FeedFailure &, const FeedFailure &) = default;
};
using FeedOutcome = std::variant<FeedOffer, FeedUpToDate, FeedFailure>;

// Kestio's software updater: fetches a signed feed over HTTPS (certificates verified, no
// redirect to plain HTTP), checks its Ed25519 signature against the built-in key before
// trusting anything in it, and announces a newer version (compared numerically) with its
// page. Downloading automatically fetches the feed's package into the downloads folder and
// verifies its signature the same way. It never installs or runs anything.
//
// The feed at <address> is UTF-8 JSON {"version", "page", optional "package" and
// "packageSignature" (Base64)}; its signature is the 64 raw bytes at <address>.sig.
//
// Main thread; the transfers and checks run on a worker thread of its own and their
// results are queued back. Owns the thread; its settings live in the studio's QSettings.
class FeedUpdater final : public Updater
{
    Q_OBJECT

public:
    struct Options
    {
        QUrl feed;
        // The raw 32-byte Ed25519 public key.
        QByteArray publicKey;
        QString runningVersion;
        std::filesystem::path downloads;
        // Trusted beside the system's authorities (a test's own).
        QList<QSslCertificate> extraAuthorities;
        // Tells the user the outcome in the updater's own dialog; a manual check reports
        // every outcome, an automatic one only an offer. A message box when empty.
        std::function<void(const FeedOutcome &, bool manual)> report;
    };

    // The studio's updater: the feed named by the bundle's Info.json with the built-in key;
    // none when either is missing (development builds).
    static std::unique_ptr<Updater> forBundle();
    // The feed address of an Info.json; none when the key is missing or empty.
    static std::optional<QUrl> feedAddress(const std::filesystem::path &infoJson);
    // Base64 of a raw key; an empty array when it is not 32 bytes.
    static QByteArray decodePublicKey(const QByteArray &base64);
    // $XDG_CACHE_HOME/Kestio/updates.
    static std::filesystem::path defaultDownloads();

    explicit FeedUpdater(Options options, QObject *parent = nullptr);
    ~FeedUpdater() override;

    std::optional<bool> canCheckForUpdates() const override { return !m_checking; }
    std::optional<bool> automaticallyChecksForUpdates() const override { return m_checks; }
    std::optional<bool> automaticallyDownloadsUpdates() const override { return m_downloads; }
    void setAutomaticallyChecksForUpdates(bool on) override;
    void setAutomaticallyDownloadsUpdates(bool on) override;
    void checkForUpdates() override;

Q_SIGNALS:
    // After every check, manual or automatic.
    void checkFinished(const kestio::FeedOutcome &outcome);

private:
    void check(bool manual);
    void finish(const FeedOutcome &outcome, bool manual);
    void scheduleAutomaticChecks();

    Options m_options;
    bool m_checks = true;
    bool m_downloads = false;
    bool m_checking = false;
    QThread m_thread;
    QPointer<FeedTransfer> m_transfer;
    QTimer m_daily;
};

// Which of two versions is newer, numerically by dotted parts ("1.10" > "1.9"; missing
// parts are 0); none when either is not such a version.
std::optional<int> compareVersions(const QString &a, const QString &b);

// Whether `signature` is a valid Ed25519 signature of `message` under the raw public key.
bool verifyEd25519(const QByteArray &publicKey,
                   const char *message,
                   qint64 size,
                   const QByteArray &signature);

} // namespace kestio

Q_DECLARE_METATYPE(kestio::FeedOutcome)
