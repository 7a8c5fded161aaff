#include "CaptureEncoder.h"

#include <algorithm>
#include <vector>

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
    // From the capture benchmark: veryfast holds 30 fps up to 1080p; above it only
    // ultrafast keeps the encoder within the frame time.
    e.preset = std::int64_t{width} * height > 1920 * 1080 ? "ultrafast" : "veryfast";
    e.threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
    e.timeScale = timeScale;
    e.fragmented = true;
    e.maxFragmentUnits = timeScale; // a crash loses at most about a second
    return e;
}

CaptureEncoder::CaptureEncoder(const std::filesystem::path &path, int width, int height)
    : m_writer(std::make_unique<MovieWriter>(path, encoding(width, height), std::nullopt))
    , m_converter([this] { convertLoop(); })
    , m_encoder([this] { encodeLoop(); })
{}

CaptureEncoder::~CaptureEncoder()
{
    abandon();
}

bool CaptureEncoder::ready()
{
    std::lock_guard lock(m_mutex);
    return !m_failure && !m_closing && !m_input;
}

bool CaptureEncoder::offer(QImage picture, std::int64_t pts)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_failure || m_closing || m_input) {
            return false;
        }
        m_input.emplace(std::move(picture), pts);
    }
    m_wake.notify_all();
    return true;
}

std::exception_ptr CaptureEncoder::failed()
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}

void CaptureEncoder::convertLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_input || m_closing; });
        if (m_abandoned || (!m_input && m_closing)) {
            break;
        }
        auto [image, pts] = std::move(*m_input);
        m_input.reset();
        std::optional<YuvPicture> picture;
        if (!m_spare.empty()) {
            picture.emplace(std::move(m_spare.back()));
            m_spare.pop_back();
        } else {
            picture.emplace();
        }
        lock.unlock();
        std::exception_ptr failure;
        try {
            // Straight from the capture buffer into planes kept from earlier frames: no
            // copy of the frame and no fresh pages to fault in.
            picture->prepare(image.width(), image.height());
            picture->convertRows(image.constBits(),
                                 static_cast<int>(image.bytesPerLine()),
                                 PixelLayout::Bgra,
                                 0,
                                 picture->codedHeight);
        } catch (...) {
            failure = std::current_exception();
            picture.reset();
        }
        image = QImage(); // gives the capture buffer back before the encoder is free
        lock.lock();
        m_wake.wait(lock, [&] { return !m_converted || m_abandoned; });
        if (failure && !m_failure) {
            m_failure = failure;
        }
        if (picture && !m_abandoned) {
            m_converted.emplace(std::move(*picture), pts);
        }
        m_wake.notify_all();
    }
    m_converterDone = true;
    m_wake.notify_all();
}

void CaptureEncoder::encodeLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_converted || m_converterDone || m_abandoned; });
        if (m_abandoned) {
            return;
        }
        if (!m_converted) {
            break; // the converter has drained and stopped
        }
        auto [picture, pts] = std::move(*m_converted);
        m_converted.reset();
        m_wake.notify_all();
        const bool failedBefore = m_failure != nullptr;
        lock.unlock();
        std::exception_ptr failure;
        if (!failedBefore) {
            try {
                m_writer->writeVideo(picture, pts);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        lock.lock();
        if (failure && !m_failure) {
            m_failure = failure;
        }
        m_spare.push_back(std::move(picture));
    }
    if (m_failure) {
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
    m_wake.notify_all();
    if (m_converter.joinable()) {
        m_converter.join();
    }
    if (m_encoder.joinable()) {
        m_encoder.join();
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
            m_abandoned = true; // not finishing: drop what is in flight
        }
        m_closing = true;
    }
    m_wake.notify_all();
    if (m_converter.joinable()) {
        m_converter.join();
    }
    if (m_encoder.joinable()) {
        m_encoder.join();
    }
}

} // namespace kestio
