// The update checker against a real HTTPS server on the loopback interface: a certificate
// authority, a server certificate and the feed's signing keys are made with openssl when
// the suite starts, and python3 serves the signed feeds.
#include <KestioAppCore/FeedUpdater.h>
#include <KestioTestSupport/TempDir.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace kestio {

namespace {

namespace fs = std::filesystem;

const fs::path kSource = KESTIO_FEED_SERVER;

std::string readAll(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const fs::path &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

void run(const std::vector<std::string> &words, const fs::path &folder)
{
    QStringList arguments;
    for (const std::string &word : words) {
        arguments.push_back(QString::fromStdString(word));
    }
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    process.start(arguments.first(), arguments.mid(1));
    ASSERT_TRUE(process.waitForFinished(30000)) << arguments.join(u' ').toStdString();
    ASSERT_EQ(process.exitCode(), 0) << arguments.join(u' ').toStdString() << "\n"
                                     << process.readAllStandardError().toStdString();
}

// Everything the server and the checker need, made once for the suite.
class FeedServer
{
public:
    FeedServer()
    {
        const fs::path d = dir.path();
        const auto ossl = [&](std::vector<std::string> arguments) {
            arguments.insert(arguments.begin(), "openssl");
            run(arguments, d);
        };
        ossl({"req",
              "-x509",
              "-newkey",
              "ec",
              "-pkeyopt",
              "ec_paramgen_curve:prime256v1",
              "-nodes",
              "-keyout",
              "ca.key",
              "-out",
              "ca.pem",
              "-days",
              "2",
              "-subj",
              "/CN=Kestio Test Authority",
              "-addext",
              "basicConstraints=critical,CA:TRUE",
              "-addext",
              "keyUsage=critical,keyCertSign,cRLSign"});
        ossl({"req",
              "-newkey",
              "ec",
              "-pkeyopt",
              "ec_paramgen_curve:prime256v1",
              "-nodes",
              "-keyout",
              "server.key",
              "-out",
              "server.csr",
              "-subj",
              "/CN=127.0.0.1"});
        writeAll(d / "server.ext", "subjectAltName=IP:127.0.0.1\n");
        ossl({"x509",
              "-req",
              "-in",
              "server.csr",
              "-CA",
              "ca.pem",
              "-CAkey",
              "ca.key",
              "-CAcreateserial",
              "-out",
              "server.pem",
              "-days",
              "2",
              "-extfile",
              "server.ext"});
        for (const char *name : {"sign", "other"}) {
            const std::string key = std::string(name) + ".key";
            ossl({"genpkey", "-algorithm", "ed25519", "-out", key});
            ossl({"pkey",
                  "-in",
                  key,
                  "-pubout",
                  "-outform",
                  "DER",
                  "-out",
                  std::string(name) + ".der"});
        }
        // The raw key is the last 32 bytes of the DER form.
        publicKey = QByteArray::fromStdString(readAll(d / "sign.der")).right(32);

        fs::create_directories(d / "www");
        std::string package(200000, '\0');
        for (std::size_t i = 0; i < package.size(); ++i) {
            package[i] = static_cast<char>(i * 7 + 3);
        }
        writeAll(d / "www" / "Kestio-9.0.0.tar", package);
        const std::string packageSignature = sign("sign", d / "www" / "Kestio-9.0.0.tar");
        // Whole, but one byte differs from what was signed.
        package[1000] = static_cast<char>(package[1000] ^ 1);
        writeAll(d / "www" / "Kestio-9.0.0-altered.tar", package);

        port = startServer();
        const std::string base = "https://127.0.0.1:" + std::to_string(port) + "/";
        const auto feed = [&](const std::string &version, const std::string &packagePath) {
            return R"({"version":")" + version + R"(","page":")" + base + R"(releases/)" + version
                   + R"(","package":")" + base + packagePath + R"(","packageSignature":")"
                   + QByteArray::fromStdString(packageSignature).toBase64().toStdString() + R"("})";
        };
        publish("good.json", feed("9.0.0", "Kestio-9.0.0.tar"), "sign");
        publish("older.json", feed("0.0.9", "Kestio-9.0.0.tar"), "sign");
        publish("same.json", feed("0.1.0", "Kestio-9.0.0.tar"), "sign");
        publish("wrongkey.json", feed("9.0.0", "Kestio-9.0.0.tar"), "other");
        publish("truncated.json", feed("9.0.0", "short/Kestio-9.0.0.tar"), "sign");
        publish("altered.json", feed("9.0.0", "Kestio-9.0.0-altered.tar"), "sign");
        publish("tampered.json", feed("9.0.0", "Kestio-9.0.0.tar"), "sign");
        // Changed after signing.
        writeAll(d / "www" / "tampered.json", feed("9.0.1", "Kestio-9.0.0.tar"));
        // What a redirect would lead to, should the checker follow it.
        publish("redirect.json", feed("9.0.0", "Kestio-9.0.0.tar"), "sign");
        authorities = QSslCertificate::fromPath(QString::fromStdString((d / "ca.pem").string()));
    }

    ~FeedServer()
    {
        if (server) {
            server->kill();
            server->waitForFinished();
        }
    }

    QUrl url(const std::string &path, const char *scheme = "https") const
    {
        return QUrl(QString::fromStdString(std::string(scheme)
                                           + "://127.0.0.1:" + std::to_string(port) + "/" + path));
    }

    test::TempDir dir;
    QByteArray publicKey;
    QList<QSslCertificate> authorities;
    int port = 0;
    std::unique_ptr<QProcess> server;

private:
    std::string sign(const char *key, const fs::path &file)
    {
        const fs::path signature = dir.path() / "last.sig";
        run({"openssl",
             "pkeyutl",
             "-sign",
             "-rawin",
             "-inkey",
             std::string(key) + ".key",
             "-in",
             file.string(),
             "-out",
             signature.string()},
            dir.path());
        return readAll(signature);
    }

    void publish(const std::string &name, const std::string &feed, const char *key)
    {
        const fs::path path = dir.path() / "www" / name;
        writeAll(path, feed);
        writeAll(dir.path() / "www" / (name + ".sig"), sign(key, path));
    }

    int startServer()
    {
        server = std::make_unique<QProcess>();
        server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server->start(QStringLiteral("python3"),
                      {QString::fromStdString(kSource.string()),
                       QString::fromStdString((dir.path() / "server.pem").string()),
                       QString::fromStdString((dir.path() / "server.key").string()),
                       QString::fromStdString((dir.path() / "www").string())});
        if (!server->waitForStarted(10000)) {
            return 0;
        }
        QDeadlineTimer deadline(10000);
        while (!server->canReadLine() && !deadline.hasExpired()) {
            server->waitForReadyRead(100);
        }
        return server->readLine().trimmed().toInt();
    }
};

class FeedUpdaterTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_server = new FeedServer; }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(s_server->port, 0) << "the feed server did not start";
        QSettings(QStringLiteral("Kestio"), QStringLiteral("Kestio")).clear();
    }

    std::unique_ptr<FeedUpdater> updater(const QUrl &feed, QByteArray key = {}, bool trusted = true)
    {
        FeedUpdater::Options options;
        options.feed = feed;
        options.publicKey = key.isEmpty() ? s_server->publicKey : key;
        options.runningVersion = QStringLiteral("0.1.0");
        options.downloads = downloads.path() / "updates";
        if (trusted) {
            options.extraAuthorities = s_server->authorities;
        }
        options.report = [this](const FeedOutcome &, bool manual) {
            reports.push_back(manual);
        };
        auto made = std::make_unique<FeedUpdater>(std::move(options));
        // Only the checks the test asks for.
        made->setAutomaticallyChecksForUpdates(false);
        return made;
    }

    static FeedOutcome check(FeedUpdater &updater)
    {
        std::optional<FeedOutcome> outcome;
        QObject::connect(&updater, &FeedUpdater::checkFinished, [&](const FeedOutcome &found) {
            outcome = found;
        });
        updater.checkForUpdates();
        EXPECT_EQ(updater.canCheckForUpdates(), false);
        QDeadlineTimer deadline(60000);
        while (!outcome && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            100);
        }
        EXPECT_TRUE(outcome.has_value()) << "no answer";
        EXPECT_EQ(updater.canCheckForUpdates(), true);
        return outcome.value_or(FeedOutcome(FeedFailure{}));
    }

    std::vector<fs::path> downloaded() const
    {
        std::vector<fs::path> found;
        std::error_code error;
        for (const auto &entry : fs::directory_iterator(downloads.path() / "updates", error)) {
            found.push_back(entry.path().filename());
        }
        return found;
    }

    static FeedServer *s_server;
    test::TempDir downloads;
    std::vector<bool> reports;
};

FeedServer *FeedUpdaterTest::s_server = nullptr;

TEST_F(FeedUpdaterTest, AGoodFeedOffersItsNewerVersionWithItsPage)
{
    auto checker = updater(s_server->url("good.json"));
    const FeedOutcome outcome = check(*checker);
    const auto *offer = std::get_if<FeedOffer>(&outcome);
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->version, QStringLiteral("9.0.0"));
    EXPECT_EQ(offer->page, s_server->url("releases/9.0.0"));
    EXPECT_FALSE(offer->package);
    EXPECT_TRUE(downloaded().empty());
    EXPECT_EQ(reports, std::vector<bool>{true});
}

TEST_F(FeedUpdaterTest, DownloadingAutomaticallyKeepsTheVerifiedPackage)
{
    auto checker = updater(s_server->url("good.json"));
    checker->setAutomaticallyDownloadsUpdates(true);
    const FeedOutcome outcome = check(*checker);
    const auto *offer = std::get_if<FeedOffer>(&outcome);
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(offer->package);
    EXPECT_EQ(*offer->package, downloads.path() / "updates" / "Kestio-9.0.0.tar");
    EXPECT_EQ(readAll(*offer->package), readAll(s_server->dir.path() / "www" / "Kestio-9.0.0.tar"));
    EXPECT_EQ(downloaded(), std::vector<fs::path>{"Kestio-9.0.0.tar"});
}

TEST_F(FeedUpdaterTest, FeedsThatCannotBeTrustedOrAreNotNewerOfferNothing)
{
    const char *const badSignature = "更新信息的签名无效。";
    const char *const notHttps = "更新地址必须使用 HTTPS。";
    const char *const unreachable = "无法连接更新服务器。";
    const char *const badPackage = "下载的更新包未通过验证。";
    struct Case
    {
        const char *name;
        QUrl feed;
        // None: up to date.
        const char *reason;
        bool otherKey = false;
        bool trusted = true;
        bool download = false;
    };
    const Case cases[] = {
        {"tampered after signing", s_server->url("tampered.json"), badSignature},
        {"signed with another key", s_server->url("good.json"), badSignature, true},
        {"older version", s_server->url("older.json"), nullptr},
        {"the running version", s_server->url("same.json"), nullptr},
        {"plain http address", s_server->url("good.json", "http"), notHttps},
        {"redirect to plain http", s_server->url("redirect/redirect.json"), notHttps},
        {"unknown certificate authority", s_server->url("good.json"), unreachable, false, false},
        // The transfer is cut short: its own failure, before any verification.
        {"truncated package", s_server->url("truncated.json"), unreachable, false, true, true},
        {"altered package", s_server->url("altered.json"), badPackage, false, true, true},
        {"no signature", s_server->url("missing.json"), unreachable},
    };
    const QByteArray otherKey =
        QByteArray::fromStdString(readAll(s_server->dir.path() / "other.der")).right(32);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        auto checker = updater(c.feed, c.otherKey ? otherKey : QByteArray(), c.trusted);
        checker->setAutomaticallyDownloadsUpdates(c.download);
        const FeedOutcome outcome = check(*checker);
        if (c.reason == nullptr) {
            EXPECT_TRUE(std::holds_alternative<FeedUpToDate>(outcome));
        } else if (const auto *failed = std::get_if<FeedFailure>(&outcome)) {
            EXPECT_EQ(failed->reason.toStdString(), c.reason) << failed->detail.toStdString();
        } else {
            ADD_FAILURE() << "not refused";
        }
        EXPECT_TRUE(downloaded().empty());
        // A manual check always tells the user.
        EXPECT_EQ(reports, std::vector<bool>{true});
    }
}

TEST_F(FeedUpdaterTest, TheSettingsPersistAndAnAutomaticCheckTellsOnlyOfAnOffer)
{
    {
        auto checker = updater(s_server->url("older.json"));
        checker->setAutomaticallyDownloadsUpdates(true);
    }
    FeedUpdater::Options options;
    options.feed = s_server->url("older.json");
    options.publicKey = s_server->publicKey;
    options.runningVersion = QStringLiteral("0.1.0");
    options.downloads = downloads.path() / "updates";
    options.extraAuthorities = s_server->authorities;
    options.report = [this](const FeedOutcome &, bool manual) {
        reports.push_back(manual);
    };
    QSettings(QStringLiteral("Kestio"), QStringLiteral("Kestio"))
        .setValue(QStringLiteral("updateChecksAutomatically"), true);
    FeedUpdater checker(std::move(options));
    EXPECT_EQ(checker.automaticallyChecksForUpdates(), true);
    EXPECT_EQ(checker.automaticallyDownloadsUpdates(), true);
    // The check at start runs by itself and, finding nothing newer, tells nobody.
    std::optional<FeedOutcome> outcome;
    QObject::connect(&checker, &FeedUpdater::checkFinished, [&](const FeedOutcome &found) {
        outcome = found;
    });
    QDeadlineTimer deadline(60000);
    while (!outcome && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
    }
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(std::holds_alternative<FeedUpToDate>(*outcome));
    EXPECT_TRUE(reports.empty());
}

TEST(FeedAddressTest, TheBundleNamesTheFeedOrThereIsNone)
{
    struct Case
    {
        const char *info;
        std::optional<QUrl> feed;
    };
    const Case cases[] = {
        {R"({"CFBundleIdentifier":"io.kestio.Kestio","KestioUpdateFeedURL":"https://example.org/feed.json"})",
         QUrl(QStringLiteral("https://example.org/feed.json"))},
        {R"({"CFBundleIdentifier":"io.kestio.Kestio","KestioUpdateFeedURL":""})", std::nullopt},
        {R"({"CFBundleIdentifier":"io.kestio.Kestio"})", std::nullopt},
        {R"({"KestioUpdateFeedURL":7})", std::nullopt},
        {"not json", std::nullopt},
    };
    test::TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.info);
        writeAll(dir.path() / "Info.json", c.info);
        EXPECT_EQ(FeedUpdater::feedAddress(dir.path() / "Info.json"), c.feed);
    }
    EXPECT_EQ(FeedUpdater::feedAddress(dir.path() / "missing.json"), std::nullopt);
}

TEST(VersionOrderTest, PartsCompareAsNumbers)
{
    struct Case
    {
        const char *a;
        const char *b;
        std::optional<int> order;
    };
    const Case cases[] = {
        {"1.10", "1.9", 1},
        {"1.9", "1.10", -1},
        {"1.0", "1", 0},
        {"0.1.0", "0.1", 0},
        {"2", "1.99.99", 1},
        {"1.2.3", "1.2.4", -1},
        {"1.x", "1", std::nullopt},
        {"", "1", std::nullopt},
        {"1..2", "1", std::nullopt},
        {"-1", "1", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.order);
    }
}

TEST(PublicKeyTest, OnlyThirtyTwoBytesOfBase64MakeAKey)
{
    EXPECT_EQ(FeedUpdater::decodePublicKey(QByteArray(32, 'k').toBase64()), QByteArray(32, 'k'));
    EXPECT_TRUE(FeedUpdater::decodePublicKey(QByteArray(31, 'k').toBase64()).isEmpty());
    EXPECT_TRUE(FeedUpdater::decodePublicKey("not base64!").isEmpty());
    EXPECT_TRUE(FeedUpdater::decodePublicKey("").isEmpty());
}

} // namespace
} // namespace kestio
