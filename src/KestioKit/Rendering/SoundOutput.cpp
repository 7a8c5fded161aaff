#include "SoundOutput.h"

#include <KestioMedia/AudioMixer.h>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QObject>

#include <algorithm>
#include <cstring>
#include <exception>
#include <future>
#include <stop_token>

namespace kestio {

namespace {

constexpr Ticks kAudioBlock = kTicksPerSecond;

std::string describe(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

// Mixes one block while the one before it plays. A block that fails to decode ends the
// stream there: Qt calls readData from its own loop, where no exception may pass.
class MixedAudioDevice final : public QIODevice
{
public:
    MixedAudioDevice(std::vector<AudioInput> inputs, Ticks duration)
        : m_inputs(std::move(inputs))
        , m_duration(duration)
    {}

    ~MixedAudioDevice() override { cancel(); }

    // Throws what decoding the first block throws.
    void startAt(Ticks position)
    {
        cancel();
        m_stop = std::stop_source();
        m_failure = nullptr;
        m_blockStart = std::clamp<Ticks>(position, 0, m_duration);
        m_block = MixedAudio{};
        m_offset = 0;
        m_block =
            mixAudioRange(m_inputs, {m_blockStart, nextEnd(m_blockStart)}, m_stop.get_token());
        prefetch();
        if (!isOpen()) {
            open(QIODevice::ReadOnly);
        }
    }

    std::function<void(std::exception_ptr)> onFailure;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const auto frameBytes = static_cast<qint64>(sizeof(float)) * kMixChannels;
        qint64 written = 0;
        while (written + frameBytes <= maxSize) {
            if (m_offset >= m_block.frameCount()) {
                if (!m_next.valid() || m_failure) {
                    break;
                }
                m_blockStart = nextEnd(m_blockStart);
                try {
                    m_block = m_next.get();
                } catch (...) {
                    m_failure = std::current_exception();
                    m_block = MixedAudio{};
                    if (onFailure) {
                        onFailure(m_failure);
                    }
                    break;
                }
                m_offset = 0;
                prefetch();
                continue;
            }
            const std::int64_t frames = std::min<std::int64_t>((maxSize - written) / frameBytes,
                                                               m_block.frameCount() - m_offset);
            std::memcpy(data + written,
                        m_block.samples.data() + m_offset * kMixChannels,
                        static_cast<std::size_t>(frames * frameBytes));
            m_offset += frames;
            written += frames * frameBytes;
        }
        return written;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    Ticks nextEnd(Ticks start) const { return std::min(start + kAudioBlock, m_duration); }

    void prefetch()
    {
        const Ticks start = nextEnd(m_blockStart);
        if (start >= m_duration) {
            return;
        }
        m_next =
            std::async(std::launch::async,
                       [inputs = m_inputs,
                        range = TickRange{start, nextEnd(start)},
                        stop = m_stop.get_token()] { return mixAudioRange(inputs, range, stop); });
    }

    void cancel()
    {
        m_stop.request_stop();
        if (m_next.valid()) {
            m_next.wait();
            m_next = {};
        }
    }

    std::vector<AudioInput> m_inputs;
    Ticks m_duration = 0;
    std::stop_source m_stop;
    Ticks m_blockStart = 0;
    MixedAudio m_block;
    std::int64_t m_offset = 0;
    std::future<MixedAudio> m_next;
    std::exception_ptr m_failure;
};

} // namespace

struct SoundOutput::Impl
{
    std::vector<AudioInput> inputs;
    Ticks duration = 0;
    QAudioDevice output;
    std::unique_ptr<MixedAudioDevice> device;
    std::unique_ptr<QAudioSink> sink;
    std::unique_ptr<QObject> context = std::make_unique<QObject>();
    std::function<void(const std::string &)> onFailure;
    bool failed = false;

    void fail(const std::exception_ptr &failure)
    {
        if (failed) {
            return;
        }
        failed = true;
        output = QAudioDevice();
        // Reported from the event loop: the sink may be inside readData right now.
        QMetaObject::invokeMethod(
            context.get(),
            [this, text = describe(failure)] {
                if (sink) {
                    sink->stop();
                }
                if (onFailure) {
                    onFailure(text);
                }
            },
            Qt::QueuedConnection);
    }
};

SoundOutput::SoundOutput(std::vector<AudioInput> inputs, Ticks duration)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->inputs = std::move(inputs);
    m_impl->duration = duration;
    if (!m_impl->inputs.empty()) {
        m_impl->output = QMediaDevices::defaultAudioOutput();
    }
}

SoundOutput::~SoundOutput()
{
    stop();
}

void SoundOutput::start(Ticks position)
{
    Impl &d = *m_impl;
    if (d.output.isNull()) {
        return;
    }
    try {
        if (!d.sink) {
            QAudioFormat format;
            format.setSampleRate(kMixSampleRate);
            format.setChannelCount(kMixChannels);
            format.setSampleFormat(QAudioFormat::Float);
            d.sink = std::make_unique<QAudioSink>(d.output, format);
            d.device = std::make_unique<MixedAudioDevice>(d.inputs, d.duration);
            d.device->onFailure = [&d](std::exception_ptr failure) {
                d.fail(failure);
            };
        }
        d.sink->stop();
        d.device->startAt(position);
        d.sink->start(d.device.get());
    } catch (...) {
        d.fail(std::current_exception());
    }
}

void SoundOutput::stop()
{
    if (m_impl->sink) {
        m_impl->sink->stop();
    }
}

bool SoundOutput::hasOutput() const
{
    return !m_impl->output.isNull();
}

void SoundOutput::setOnFailure(std::function<void(const std::string &)> failed)
{
    m_impl->onFailure = std::move(failed);
}

} // namespace kestio
