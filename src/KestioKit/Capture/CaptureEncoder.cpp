#include "CaptureEncoder.h"

#include <algorithm>
#include <thread>

namespace kestio {

VideoEncoding CaptureEncoder::encoding(int width, int height)
{
    VideoEncoding e;
    e.width = width;
    e.height = height;
    e.bitRate = static_cast<int>(
        std::min<std::int64_t>(std::max<std::int64_t>(std::int64_t{width} * height * 4, 3500000),
                               2000000000));
    e.keyFrameInterval = 60;
    e.noBFrames = true;
    e.tune = "zerolatency";
    // Measured on the capture benchmark: veryfast holds 30 fps up to 1080p; above it
    // superfast keeps the encoder within the frame time.
    e.preset = std::int64_t{width} * height > 1920 * 1080 ? "superfast" : "veryfast";
    e.threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
    e.timeScale = timeScale;
    e.fragmented = true;
    return e;
}

CaptureEncoder::CaptureEncoder(const std::filesystem::path &path, int width, int height)
    : m_writer(std::make_unique<MovieWriter>(path, encoding(width, height), std::nullopt))
    , m_thread([this] { run(); })
{}

CaptureEncoder::~CaptureEncoder()
{
    abandon();
}

bool CaptureEncoder::ready()
{
    std::lock_guard lock(m_mutex);
    return !m_failure && !m_closing && m_pending.size() + (m_busy ? 1 : 0) < depth;
}

bool CaptureEncoder::offer(std::shared_ptr<const YuvPicture> picture, std::int64_t pts)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_failure || m_closing || m_pending.size() + (m_busy ? 1 : 0) >= depth) {
            return false;
        }
        m_pending.emplace_back(std::move(picture), pts);
    }
    m_wake.notify_one();
    return true;
}

std::exception_ptr CaptureEncoder::failed()
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}

void CaptureEncoder::run()
{
    for (;;) {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [&] { return !m_pending.empty() || m_closing; });
        if (m_pending.empty() || m_abandoned) {
            if (m_closing) {
                break;
            }
            continue;
        }
        auto [picture, pts] = std::move(m_pending.front());
        m_pending.pop_front();
        m_busy = true;
        lock.unlock();
        std::exception_ptr failure;
        try {
            if (!failed()) {
                m_writer->writeVideo(*picture, pts);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        m_busy = false;
        if (failure && !m_failure) {
            m_failure = failure;
        }
    }
    std::unique_lock lock(m_mutex);
    if (m_abandoned || m_failure) {
        return;
    }
    const std::int64_t end = m_endPts;
    lock.unlock();
    try {
        m_writer->finish(end);
    } catch (...) {
        lock.lock();
        m_failure = std::current_exception();
    }
}

void CaptureEncoder::finish(std::int64_t endPts)
{
    {
        std::lock_guard lock(m_mutex);
        m_endPts = endPts;
        m_closing = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (auto f = failed()) {
        std::rethrow_exception(f);
    }
}

void CaptureEncoder::abandon()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_closing) {
            m_abandoned = true;
            m_closing = true;
        }
    }
    m_wake.notify_one();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

} // namespace kestio
