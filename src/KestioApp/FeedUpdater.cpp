#include "KestioAppCore/FeedUpdater.h"

#include <KestioDomain/Json.h>
#include <KestioPresentation/AppLanguage.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSettings>
#include <QSslConfiguration>
#include <QStandardPaths>

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#ifndef KESTIO_UPDATE_PUBLIC_KEY
#define KESTIO_UPDATE_PUBLIC_KEY ""
#endif

namespace kestio {

namespace {

using namespace std::chrono_literals;

constexpr qint64 kFeedLimit = 1 << 20;
constexpr qint64 kSignatureLimit = 1024;
constexpr qint64 kPackageLimit = qint64(2) << 30;
constexpr int kSignatureSize = 64;
constexpr int kPublicKeySize = 32;
constexpr auto kTransferTimeout = 60s;

constexpr const char *kChecksKey = "updateChecksAutomatically";
constexpr const char *kDownloadsKey = "updateDownloadsAutomatically";
constexpr const char *kFeedKey = "KestioUpdateFeedURL";

const char *const kNotHttps = QT_TRANSLATE_NOOP("Kestio", "更新地址必须使用 HTTPS。");
const char *const kUnreachable = QT_TRANSLATE_NOOP("Kestio", "无法连接更新服务器。");
const char *const kBadSignature = QT_TRANSLATE_NOOP("Kestio", "更新信息的签名无效。");
const char *const kUnreadable = QT_TRANSLATE_NOOP("Kestio", "更新信息无法读取。");
const char *const kBadPackage = QT_TRANSLATE_NOOP("Kestio", "下载的更新包未通过验证。");
const char *const kCannotSave = QT_TRANSLATE_NOOP("Kestio", "无法保存下载的更新包。");

QSettings studioSettings()
{
    return QSettings(QStringLiteral("Kestio"), QStringLiteral("Kestio"));
}

FeedFailure failure(const char *reason, QString detail = {})
{
    return FeedFailure{QString::fromUtf8(reason), std::move(detail)};
}

std::optional<QUrl> httpsUrl(const std::string &text)
{
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

} // namespace

// Lives on the updater's worker thread with its own network access; one check at a time.
class FeedTransfer final : public QObject
{
public:
    struct Request
    {
        QUrl feed;
        QByteArray publicKey;
        QString runningVersion;
        std::filesystem::path downloads;
        QList<QSslCertificate> extraAuthorities;
        bool download = false;
    };

    FeedOutcome run(const Request &request);

private:
    // Fetches `url` into `sink`; a failure, or none.
    std::optional<FeedFailure> fetch(const QUrl &url, qint64 limit, QIODevice &sink);
    std::optional<FeedFailure> fetchBytes(const QUrl &url, qint64 limit, QByteArray &bytes);

    std::unique_ptr<QNetworkAccessManager> m_network;
    QSslConfiguration m_ssl;
};

std::optional<FeedFailure> FeedTransfer::fetch(const QUrl &url, qint64 limit, QIODevice &sink)
{
    if (url.scheme() != QLatin1String("https")) {
        return failure(kNotHttps, url.toString());
    }
    if (!m_network) {
        m_network = std::make_unique<QNetworkAccessManager>();
    }
    QNetworkRequest request(url);
    // Certificates are verified (the default for clients); a redirect may never leave HTTPS.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(
        static_cast<int>(std::chrono::milliseconds(kTransferTimeout).count()));
    request.setSslConfiguration(m_ssl);
    const std::unique_ptr<QNetworkReply> reply(m_network->get(request));

    qint64 received = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    auto drain = [&] {
        const QByteArray chunk = reply->readAll();
        received += chunk.size();
        if (received > limit) {
            tooLarge = true;
        } else if (sink.write(chunk) != chunk.size()) {
            writeFailed = true;
        }
        if (tooLarge || writeFailed) {
            reply->abort();
        }
    };
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, drain);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer interruption;
    QObject::connect(&interruption, &QTimer::timeout, &loop, [&] {
        if (QThread::currentThread()->isInterruptionRequested()) {
            reply->abort();
        }
    });
    interruption.start(100ms);
    if (!reply->isFinished()) {
        loop.exec();
    }
    if (!tooLarge && !writeFailed && reply->error() == QNetworkReply::NoError) {
        drain();
    }
    if (reply->url().scheme() != QLatin1String("https")) {
        return failure(kNotHttps, reply->url().toString());
    }
    if (tooLarge) {
        return failure(kUnreadable, QStringLiteral("too large"));
    }
    if (writeFailed) {
        return failure(kCannotSave, sink.errorString());
    }
    if (reply->error() != QNetworkReply::NoError) {
        return failure(reply->error() == QNetworkReply::InsecureRedirectError ? kNotHttps
                                                                              : kUnreachable,
                       reply->errorString());
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        return failure(kUnreachable, QStringLiteral("HTTP %1").arg(status));
    }
    return std::nullopt;
}

std::optional<FeedFailure>
FeedTransfer::fetchBytes(const QUrl &url, qint64 limit, QByteArray &bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return fetch(url, limit, buffer);
}

FeedOutcome FeedTransfer::run(const Request &request)
{
    m_ssl = QSslConfiguration::defaultConfiguration();
    m_ssl.addCaCertificates(request.extraAuthorities);

    QByteArray feed;
    if (auto failed = fetchBytes(request.feed, kFeedLimit, feed)) {
        return *failed;
    }
    QUrl signatureUrl = request.feed;
    signatureUrl.setPath(signatureUrl.path() + QStringLiteral(".sig"));
    QByteArray signature;
    if (auto failed = fetchBytes(signatureUrl, kSignatureLimit, signature)) {
        return *failed;
    }
    // Nothing of the feed is read before its signature checks.
    if (!verifyEd25519(request.publicKey, feed.constData(), feed.size(), signature)) {
        return failure(kBadSignature);
    }

    QString version;
    QUrl page;
    std::optional<QUrl> package;
    QByteArray packageSignature;
    try {
        const Json document = parseJson(std::string_view(feed.constData(), feed.size()));
        const Json &object = json::requireObject(document, "feed");
        version = QString::fromStdString(json::readString(object, "version"));
        const std::optional<QUrl> announced = httpsUrl(json::readString(object, "page"));
        if (!announced) {
            return failure(kUnreadable, QStringLiteral("page"));
        }
        page = *announced;
        if (const auto packageText = json::readOptionalString(object, "package")) {
            package = httpsUrl(*packageText);
            const std::string packageSignatureText = json::readString(object, "packageSignature");
            packageSignature =
                QByteArray::fromBase64(QByteArray::fromStdString(packageSignatureText),
                                       QByteArray::AbortOnBase64DecodingErrors);
            if (!package || packageSignature.size() != kSignatureSize) {
                return failure(kUnreadable, QStringLiteral("package"));
            }
        }
    } catch (const JsonError &error) {
        return failure(kUnreadable, QString::fromUtf8(error.what()));
    }
    const std::optional<int> order = compareVersions(version, request.runningVersion);
    if (!order) {
        return failure(kUnreadable, version);
    }
    if (*order <= 0) {
        return FeedUpToDate{};
    }
    FeedOffer offer{version, page, std::nullopt};
    if (!request.download || !package) {
        return offer;
    }

    const QString name = QFileInfo(package->path()).fileName();
    if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) {
        return failure(kUnreadable, QStringLiteral("package"));
    }
    std::error_code error;
    std::filesystem::create_directories(request.downloads, error);
    const std::filesystem::path target = request.downloads / QFile::encodeName(name).toStdString();
    const std::filesystem::path partial =
        request.downloads / ("." + QFile::encodeName(name).toStdString() + ".partial");
    QFile file(QFile::decodeName(partial.c_str()));
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
        return failure(kCannotSave, file.errorString());
    }
    std::optional<FeedFailure> failed = fetch(*package, kPackageLimit, file);
    if (!failed && !file.flush()) {
        failed = failure(kCannotSave, file.errorString());
    }
    if (!failed) {
        const qint64 size = file.size();
        uchar *bytes = size > 0 ? file.map(0, size) : nullptr;
        const bool verified = bytes != nullptr
                              && verifyEd25519(request.publicKey,
                                               reinterpret_cast<const char *>(bytes),
                                               size,
                                               packageSignature);
        if (bytes != nullptr) {
            file.unmap(bytes);
        }
        if (!verified) {
            failed = failure(kBadPackage);
        }
    }
    file.close();
    if (failed) {
        std::filesystem::remove(partial, error);
        return *failed;
    }
    std::filesystem::rename(partial, target, error);
    if (error) {
        std::filesystem::remove(partial, error);
        return failure(kCannotSave, QString::fromStdString(error.message()));
    }
    offer.package = target;
    return offer;
}

std::unique_ptr<Updater> FeedUpdater::forBundle()
{
    const std::filesystem::path info =
        std::filesystem::path(
            QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString())
            .parent_path()
        / "Info.json";
    const std::optional<QUrl> feed = feedAddress(info);
    const QByteArray key = decodePublicKey(QByteArrayLiteral(KESTIO_UPDATE_PUBLIC_KEY));
    if (!feed || key.isEmpty()) {
        return nullptr;
    }
    return std::make_unique<FeedUpdater>(
        Options{*feed, key, QCoreApplication::applicationVersion(), defaultDownloads(), {}, {}});
}

std::optional<QUrl> FeedUpdater::feedAddress(const std::filesystem::path &infoJson)
{
    std::ifstream in(infoJson, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        const Json document = parseJson(text.str());
        const std::optional<std::string> feed =
            json::readOptionalString(json::requireObject(document, "Info.json"), kFeedKey);
        if (!feed || feed->empty()) {
            return std::nullopt;
        }
        // An address that is not HTTPS is kept, so the check refuses it and says so.
        const QUrl url(QString::fromStdString(*feed), QUrl::StrictMode);
        return url.isValid() ? std::optional<QUrl>(url) : std::nullopt;
    } catch (const JsonError &) {
        return std::nullopt;
    }
}

QByteArray FeedUpdater::decodePublicKey(const QByteArray &base64)
{
    const QByteArray key =
        QByteArray::fromBase64(base64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return key.size() == kPublicKeySize ? key : QByteArray();
}

std::filesystem::path FeedUpdater::defaultDownloads()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return std::filesystem::path(QFile::encodeName(cache).toStdString()) / "Kestio" / "updates";
}

FeedUpdater::FeedUpdater(Options options, QObject *parent)
    : Updater(parent)
    , m_options(std::move(options))
{
    qRegisterMetaType<FeedOutcome>();
    const QSettings settings = studioSettings();
    m_checks = settings.value(QString::fromUtf8(kChecksKey), true).toBool();
    m_downloads = settings.value(QString::fromUtf8(kDownloadsKey), false).toBool();

    m_thread.setObjectName(QStringLiteral("Kestio.updates"));
    auto *transfer = new FeedTransfer;
    transfer->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, transfer, &QObject::deleteLater);
    m_transfer = transfer;
    m_thread.start();

    m_daily.setInterval(24h);
    connect(&m_daily, &QTimer::timeout, this, [this] { check(false); });
    if (m_checks) {
        m_daily.start();
        // One check at start, once the event loop runs.
        QTimer::singleShot(0, this, [this] {
            if (m_checks) {
                check(false);
            }
        });
    }
}

FeedUpdater::~FeedUpdater()
{
    m_thread.requestInterruption();
    m_thread.quit();
    m_thread.wait();
}

void FeedUpdater::setAutomaticallyChecksForUpdates(bool on)
{
    m_checks = on;
    studioSettings().setValue(QString::fromUtf8(kChecksKey), on);
    if (on) {
        m_daily.start();
    } else {
        m_daily.stop();
    }
    Q_EMIT automaticallyChecksForUpdatesChanged();
}

void FeedUpdater::setAutomaticallyDownloadsUpdates(bool on)
{
    m_downloads = on;
    studioSettings().setValue(QString::fromUtf8(kDownloadsKey), on);
    Q_EMIT automaticallyDownloadsUpdatesChanged();
}

void FeedUpdater::checkForUpdates()
{
    check(true);
}

void FeedUpdater::check(bool manual)
{
    if (m_checking || !m_transfer) {
        return;
    }
    m_checking = true;
    Q_EMIT canCheckForUpdatesChanged();
    const FeedTransfer::Request request{m_options.feed,
                                        m_options.publicKey,
                                        m_options.runningVersion,
                                        m_options.downloads,
                                        m_options.extraAuthorities,
                                        m_downloads};
    FeedTransfer *transfer = m_transfer;
    const QPointer<FeedUpdater> self(this);
    QMetaObject::invokeMethod(
        transfer,
        [transfer, request, self, manual] {
            const FeedOutcome outcome = transfer->run(request);
            // Dropped when the updater is gone by then.
            QMetaObject::invokeMethod(
                self.data(),
                [self, outcome, manual] {
                    if (self) {
                        self->finish(outcome, manual);
                    }
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void FeedUpdater::finish(const FeedOutcome &outcome, bool manual)
{
    m_checking = false;
    Q_EMIT canCheckForUpdatesChanged();
    Q_EMIT checkFinished(outcome);
    const bool tell = manual || std::holds_alternative<FeedOffer>(outcome);
    if (!tell) {
        return;
    }
    if (m_options.report) {
        m_options.report(outcome, manual);
        return;
    }
    const AppLanguage language = AppLanguage::current();
    QMessageBox box;
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(QStringLiteral("Kestio"));
    QPushButton *openPage = nullptr;
    if (const auto *offer = std::get_if<FeedOffer>(&outcome)) {
        box.setText(
            fillPlaceholder(language.text(QT_TRANSLATE_NOOP("Kestio", "Kestio %@ 已推出。")),
                            offer->version));
        QString detail = offer->page.toString();
        if (offer->package) {
            detail +=
                QLatin1Char('\n')
                + fillPlaceholder(language.text(QT_TRANSLATE_NOOP("Kestio", "更新包已下载到 %@。")),
                                  QFile::decodeName(offer->package->c_str()));
        }
        box.setInformativeText(detail);
        openPage = box.addButton(language.text(QT_TRANSLATE_NOOP("Kestio", "打开网页")),
                                 QMessageBox::AcceptRole);
        box.addButton(QMessageBox::Close);
    } else if (std::holds_alternative<FeedUpToDate>(outcome)) {
        box.setText(language.text(QT_TRANSLATE_NOOP("Kestio", "Kestio 已是最新版本。")));
        box.addButton(QMessageBox::Ok);
    } else {
        const auto &failed = std::get<FeedFailure>(outcome);
        box.setText(language.text(QT_TRANSLATE_NOOP("Kestio", "无法检查更新。")));
        const QByteArray reason = failed.reason.toUtf8();
        box.setInformativeText(language.text(reason.constData()));
        box.setDetailedText(failed.detail);
        box.addButton(QMessageBox::Ok);
    }
    box.exec();
    if (openPage != nullptr && box.clickedButton() == openPage) {
        QDesktopServices::openUrl(std::get<FeedOffer>(outcome).page);
    }
}

std::optional<int> compareVersions(const QString &a, const QString &b)
{
    auto parts = [](const QString &text) -> std::optional<std::vector<qulonglong>> {
        std::vector<qulonglong> numbers;
        for (const QString &part : text.split(QLatin1Char('.'))) {
            bool ok = false;
            if (part.isEmpty() || part.size() > 9
                || !std::all_of(part.begin(), part.end(), [](QChar c) {
                       return c >= QLatin1Char('0') && c <= QLatin1Char('9');
                   })) {
                return std::nullopt;
            }
            numbers.push_back(part.toULongLong(&ok));
        }
        return numbers;
    };
    const auto left = parts(a);
    const auto right = parts(b);
    if (!left || !right) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < std::max(left->size(), right->size()); ++i) {
        const qulonglong l = i < left->size() ? (*left)[i] : 0;
        const qulonglong r = i < right->size() ? (*right)[i] : 0;
        if (l != r) {
            return l < r ? -1 : 1;
        }
    }
    return 0;
}

bool verifyEd25519(const QByteArray &publicKey,
                   const char *message,
                   qint64 size,
                   const QByteArray &signature)
{
    if (publicKey.size() != kPublicKeySize || signature.size() != kSignatureSize || size < 0) {
        return false;
    }
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519,
                                    nullptr,
                                    reinterpret_cast<const unsigned char *>(publicKey.constData()),
                                    kPublicKeySize),
        &EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                          &EVP_MD_CTX_free);
    if (!key || !context
        || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    return EVP_DigestVerify(context.get(),
                            reinterpret_cast<const unsigned char *>(signature.constData()),
                            kSignatureSize,
                            reinterpret_cast<const unsigned char *>(message),
                            static_cast<std::size_t>(size))
           == 1;
}

} // namespace kestio
