#pragma once

#include <KestioPresentation/Updater.h>

#include <optional>
#include <string>
#include <vector>

// Header-only: for tests that link KestioPresentation.
namespace kestio::test {

// Reports what the test says and records every setter and check in order.
class FakeUpdater final : public Updater
{
public:
    explicit FakeUpdater(std::vector<std::string> *calls)
        : m_calls(calls)
    {}

    std::optional<bool> canCheckForUpdates() const override { return canCheck; }
    std::optional<bool> automaticallyChecksForUpdates() const override { return checks; }
    std::optional<bool> automaticallyDownloadsUpdates() const override { return downloads; }
    void setAutomaticallyChecksForUpdates(bool on) override
    {
        m_calls->push_back(on ? "checks on" : "checks off");
        checks = on;
        Q_EMIT automaticallyChecksForUpdatesChanged();
    }
    void setAutomaticallyDownloadsUpdates(bool on) override
    {
        m_calls->push_back(on ? "downloads on" : "downloads off");
        downloads = on;
        Q_EMIT automaticallyDownloadsUpdatesChanged();
    }
    void checkForUpdates() override { m_calls->push_back("check"); }

    void report(std::optional<bool> a, std::optional<bool> b, std::optional<bool> c)
    {
        canCheck = a;
        checks = b;
        downloads = c;
        Q_EMIT canCheckForUpdatesChanged();
    }

    std::optional<bool> canCheck;
    std::optional<bool> checks;
    std::optional<bool> downloads;

private:
    std::vector<std::string> *m_calls;
};

} // namespace kestio::test
