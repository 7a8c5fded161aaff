#pragma once

#include <array>
#include <chrono>
#include <vector>

namespace kestio {

// Where each captured frame's time went and why frames were lost, for the capture
// benchmark. Kept only while collecting; otherwise each stage pays one uncontended lock.
class CaptureTimings
{
public:
    enum class Stage {
        Grab,        // the X server's copy into shared memory and its round trip
        Composition, // XRender of the windows and the layers over the base
        Conversion,  // BGRA to 4:2:0
        Encoding,    // x264 and the muxer
    };
    static constexpr int stageCount = 4;

    // A frame slot that produced no frame.
    struct Drop
    {
        enum class Cause {
            NoBuffer,      // every capture buffer still held downstream
            EncoderBehind, // the queue to the encoder was full
            ConverterBusy, // the converter had not taken the last frame yet
            LateTick,      // the capture thread came back after its slot had passed
            NothingNew,    // the picture did not change within a slot while it was moving
        };
        Cause cause = Cause::EncoderBehind;
        // How long the late stage had been on its frame, or the tick's lateness.
        double lateSeconds = 0;
    };

    struct Report
    {
        std::array<std::vector<double>, stageCount> seconds;
        std::vector<Drop> drops;
        // Most converted frames waiting for the encoder at once.
        int deepestQueue = 0;
    };

    static void start();
    // Stops collecting and returns what was collected since `start`.
    static Report take();

    static bool collecting();
    static void record(Stage stage, double seconds);
    static void dropped(Drop drop);
    static void queued(int depth);

    // Records the time from its making to its end, when collecting.
    class Span
    {
    public:
        explicit Span(Stage stage);
        ~Span();
        Span(const Span &) = delete;
        Span &operator=(const Span &) = delete;

    private:
        Stage m_stage;
        bool m_on;
        std::chrono::steady_clock::time_point m_start;
    };
};

} // namespace kestio
