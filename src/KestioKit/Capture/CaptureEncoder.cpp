#include "CaptureEncoder.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <vector>

namespace kestio {

YuvPicture convertSliced(const QImage &image)
{
    const int width = image.width();
    const int height = image.height();
    const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    const int bands = std::clamp(height / 64, 1, threads);
    int bandHeight = (height + bands - 1) / bands;
    bandHeight += bandHeight & 1;
    auto band = [&](int top) {
        const int rows = std::min(bandHeight, height - top);
        VideoFrame frame;
        frame.width = width;
        frame.height = rows;
        frame.stride = width * 4;
        frame.layout = PixelLayout::Bgra;
        frame.bytes.resize(static_cast<std::size_t>(frame.stride) * rows);
        for (int y = 0; y < rows; ++y) {
            std::memcpy(frame.row(y),
                        image.constScanLine(top + y),
                        static_cast<std::size_t>(width) * 4);
        }
        return YuvPicture::convert(frame);
    };
    std::vector<std::future<YuvPicture>> rest;
    for (int top = bandHeight; top < height; top += bandHeight) {
        rest.push_back(std::async(std::launch::async, band, top));
    }
    YuvPicture out = band(0);
    if (rest.empty()) {
        return out;
    }
    out.height = height;
    out.codedHeight = height + (height & 1);
    for (auto &f : rest) {
        const YuvPicture part = f.get();
        out.luma.insert(out.luma.end(), part.luma.begin(), part.luma.end());
        out.chromaB.insert(out.chromaB.end(), part.chromaB.begin(), part.chromaB.end());
        out.chromaR.insert(out.chromaR.end(), part.chromaR.begin(), part.chromaR.end());
    }
    return out;
}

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
        m_converting = true;
        lock.unlock();
        std::optional<YuvPicture> picture;
        std::exception_ptr failure;
        try {
            picture.emplace(convertSliced(image));
        } catch (...) {
            failure = std::current_exception();
        }
        image = QImage(); // gives the capture buffer back before the encoder is free
        lock.lock();
        m_wake.wait(lock, [&] { return !m_converted || m_abandoned; });
        m_converting = false;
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
