#include "CaptureEncoder.h"

#include "KestioCapture/CaptureTimings.h"

#include <algorithm>
#include <future>
#include <vector>

#include <sys/resource.h>

namespace kestio {

namespace {

constexpr int encoderNiceness = 5;
// Captured pictures waiting for the converter. Each holds a buffer of the capture's pool
// (five by default: this, the one being converted and the sink's last picture fit it).
constexpr std::ptrdiff_t inputLimit = 3;

} // namespace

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
    const bool aboveFullHd = std::int64_t{width} * height > 1920 * 1080;
    e.preset = aboveFullHd ? "ultrafast" : "veryfast";
    e.threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
    // At 4K x264's sliced threads cost about a sixth more than frame threads, a drop that
    // decided whether a recording keeps up; the price is a few frames of delay and x264
    // holding about `threads` more pictures (some 260 MB at 4K with 8).
    e.frameThreads = aboveFullHd;
    e.timeScale = timeScale;
    e.fragmented = true;
    e.maxFragmentUnits = timeScale; // a crash loses at most about a second
    return e;
}

int CaptureEncoder::queueLimit(int width, int height)
{
    const std::int64_t pictureBytes =
        std::int64_t{width + (width & 1)} * (height + (height & 1)) * 3 / 2;
    constexpr std::int64_t budget = std::int64_t{192} << 20;
    return static_cast<int>(
        std::clamp<std::int64_t>(budget / std::max<std::int64_t>(pictureBytes, 1), 2, 15));
}

CaptureEncoder::CaptureEncoder(const std::filesystem::path &path, int width, int height)
    : m_queueLimit(queueLimit(width, height))
{
    std::promise<void> opening;
    auto opened = opening.get_future();
    m_encoder = std::thread([this, path, width, height, &opening] {
        // The encoder is the stage that may fall behind and catch up from the queue; the
        // capture and the X server are not. Its threads, and x264's made when the writer
        // opens, inherit a lower priority so a busy machine takes time from them first.
        setpriority(PRIO_PROCESS, 0, getpriority(PRIO_PROCESS, 0) + encoderNiceness);
        try {
            m_writer = std::make_unique<MovieWriter>(path, encoding(width, height), std::nullopt);
        } catch (...) {
            opening.set_exception(std::current_exception());
            return;
        }
        opening.set_value();
        encodeLoop();
    });
    try {
        opened.get();
    } catch (...) {
        m_encoder.join();
        throw;
    }
    m_converter = std::thread([this] { convertLoop(); });
}

CaptureEncoder::~CaptureEncoder()
{
    abandon();
}

bool CaptureEncoder::ready()
{
    std::lock_guard lock(m_mutex);
    const bool full = std::ssize(m_input) >= inputLimit;
    if (full && !m_failure && !m_closing && CaptureTimings::collecting()) {
        const auto now = std::chrono::steady_clock::now();
        const bool behind = std::ssize(m_converted) >= m_queueLimit;
        CaptureTimings::dropped(
            {behind ? CaptureTimings::Drop::Cause::EncoderBehind
                    : CaptureTimings::Drop::Cause::ConverterBusy,
             std::chrono::duration<double>(now - (behind ? m_encodingSince : m_convertingSince))
                 .count()});
    }
    return !m_failure && !m_closing && !full;
}

bool CaptureEncoder::offer(QImage picture, std::int64_t pts)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_failure || m_closing || std::ssize(m_input) >= inputLimit) {
            return false;
        }
        m_input.emplace_back(std::move(picture), pts);
    }
    m_wake.notify_all();
    return true;
}

std::exception_ptr CaptureEncoder::failed()
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}

std::shared_ptr<YuvPicture> CaptureEncoder::freePicture(std::unique_lock<std::mutex> &lock)
{
    for (;;) {
        for (const auto &p : m_pictures) {
            if (p.use_count() == 1) {
                return p;
            }
        }
        if (std::ssize(m_pictures) < m_queueLimit + 2) {
            return m_pictures.emplace_back(std::make_shared<YuvPicture>());
        }
        if (m_abandoned) {
            return nullptr;
        }
        // The encoder's buffer lets its picture go on the encoder's thread without a signal.
        m_wake.wait_for(lock, std::chrono::milliseconds(2));
    }
}

void CaptureEncoder::convertLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return !m_input.empty() || m_closing; });
        if (m_abandoned || (m_input.empty() && m_closing)) {
            break;
        }
        auto [image, pts] = std::move(m_input.front());
        m_input.pop_front();
        m_convertingSince = std::chrono::steady_clock::now();
        std::shared_ptr<YuvPicture> picture = freePicture(lock);
        if (!picture) {
            break;
        }
        lock.unlock();
        std::exception_ptr failure;
        try {
            const CaptureTimings::Span span(CaptureTimings::Stage::Conversion);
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
        m_wake.wait(lock, [&] { return std::ssize(m_converted) < m_queueLimit || m_abandoned; });
        if (failure && !m_failure) {
            m_failure = failure;
        }
        if (picture && !m_abandoned) {
            m_converted.emplace_back(std::move(picture), pts);
            CaptureTimings::queued(static_cast<int>(m_converted.size()));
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
        m_wake.wait(lock, [&] { return !m_converted.empty() || m_converterDone || m_abandoned; });
        if (m_abandoned) {
            return;
        }
        if (m_converted.empty()) {
            break; // the converter has drained and stopped
        }
        auto [picture, pts] = std::move(m_converted.front());
        m_converted.pop_front();
        m_encodingSince = std::chrono::steady_clock::now();
        m_wake.notify_all();
        const bool failedBefore = m_failure != nullptr;
        lock.unlock();
        std::exception_ptr failure;
        if (!failedBefore) {
            try {
                const CaptureTimings::Span span(CaptureTimings::Stage::Encoding);
                // x264 reads the planes in place; the picture is free again once it lets go.
                m_writer->writeVideo(std::shared_ptr<const YuvPicture>(std::move(picture)), pts);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        picture.reset();
        lock.lock();
        if (failure && !m_failure) {
            m_failure = failure;
        }
        m_wake.notify_all();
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
