#include "KestioCapture/CaptureTimings.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace kestio {

namespace {

// Guards `on` and `report`; taken by the capture, converter and encoder threads.
std::mutex mutex;
bool on = false;
CaptureTimings::Report report;

} // namespace

void CaptureTimings::start()
{
    std::lock_guard lock(mutex);
    report = {};
    on = true;
}

CaptureTimings::Report CaptureTimings::take()
{
    std::lock_guard lock(mutex);
    on = false;
    return std::exchange(report, {});
}

bool CaptureTimings::collecting()
{
    std::lock_guard lock(mutex);
    return on;
}

void CaptureTimings::record(Stage stage, double seconds)
{
    std::lock_guard lock(mutex);
    if (on) {
        report.seconds[static_cast<std::size_t>(stage)].push_back(seconds);
    }
}

void CaptureTimings::dropped(Drop drop)
{
    std::lock_guard lock(mutex);
    if (on) {
        report.drops.push_back(drop);
    }
}

void CaptureTimings::queued(int depth)
{
    std::lock_guard lock(mutex);
    if (on) {
        report.deepestQueue = std::max(report.deepestQueue, depth);
    }
}

CaptureTimings::Span::Span(Stage stage)
    : m_stage(stage)
    , m_on(collecting())
    , m_start(m_on ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{})
{}

CaptureTimings::Span::~Span()
{
    if (m_on) {
        record(m_stage,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count());
    }
}

} // namespace kestio
