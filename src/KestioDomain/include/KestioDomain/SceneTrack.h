#pragma once

#include <KestioDomain/BrowserFraming.h>
#include <KestioDomain/Geometry.h>
#include <KestioDomain/InteractionSample.h>
#include <KestioDomain/MovieAppearance.h>
#include <KestioDomain/TimeRange.h>
#include <KestioDomain/ZoomSegment.h>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace kestio {

// Include <KestioDomain/SceneProjection.h> to call SceneTrack::projection.
class SceneProjection;

// Everything the automatic camera needs for one continuous kept run of source footage: the
// pointer path, the moments the caret moved, the camera cues distilled from clicks, drags,
// releases and typing, and one eased manual shot per zoom segment over the run. Built once
// per run on the main thread, immutable afterwards; every evaluation is a few binary
// searches over the owned lists and allocates nothing, so media threads may evaluate one
// track at the same time.
class SceneTrack final
{
public:
    // The per-take index tracks are cut from. Owns the take's samples with a finite time, in
    // time order (stable), and the pointer samples among them.
    class Events final
    {
    public:
        Events() = default;
        // Samples in recorded order.
        explicit Events(std::vector<InteractionSample> samples);

        // The track of the half-open source range, with the edit's zooms in start order.
        SceneTrack track(TimeRange range, std::span<const ZoomSegment> zooms = {}) const;

        const std::vector<InteractionSample> &samples() const { return m_samples; }
        const std::vector<double> &times() const { return m_times; }
        // The samples that are pointer events (neither typing nor selection).
        const std::vector<InteractionSample> &pointers() const { return m_pointers; }
        const std::vector<double> &pointerTimes() const { return m_pointerTimes; }

    private:
        std::vector<InteractionSample> m_samples;
        std::vector<double> m_times;
        std::vector<InteractionSample> m_pointers;
        std::vector<double> m_pointerTimes;
    };

    // An automatic camera target from `time` on; without a subject the camera returns to
    // the whole canvas.
    struct CameraCue
    {
        double time = 0;
        std::optional<Rect> subject;

        friend bool operator==(const CameraCue &, const CameraCue &) = default;
    };

    // An interval during which the user worked on one place of the captured frame.
    struct Focus
    {
        double start = 0;
        double end = 0;
        Rect bounds;

        friend bool operator==(const Focus &, const Focus &) = default;
    };

    // The eased zoom of one zoom segment over the part of its range inside the run.
    struct ManualShot
    {
        ZoomSegment segment;
        TimeRange range;
        // Lengths in seconds of the ease-in and the ease-out; 0 for none.
        double entry = 0;
        double exit = 0;

        // The strength of the zoom at a time inside `range`, 0...1.
        double weight(double sourceTime) const;

        friend bool operator==(const ManualShot &, const ManualShot &) = default;
    };

    // What the camera does at one source time, in unit-canvas coordinates.
    struct CameraFrame
    {
        // Equal normalized width and height.
        Rect crop = Rect::unitCanvas();
        // The point the camera looks at; a tilted projection keeps it in view.
        Point focus{0.5, 0.5};
        // The zoom whose shot is in force, if any.
        std::optional<ZoomSegment> segment;
        // Strength of that zoom, 0...1; 0 without a shot.
        double weight = 0;

        friend bool operator==(const CameraFrame &, const CameraFrame &) = default;
    };

    // An empty track: no pointer, no cues, no shots.
    SceneTrack() = default;
    // `samples` in any order; `priorPointer` is the last pointer sample before the run.
    SceneTrack(std::span<const InteractionSample> samples,
               TimeRange range,
               std::optional<InteractionSample> priorPointer,
               std::span<const ZoomSegment> zooms = {});

    // The pointer sample to draw at a source time: none while hidden or before the first.
    std::optional<InteractionSample> pointer(double sourceTime) const;
    // The same, given the index of the last pointer at or before the time.
    std::optional<InteractionSample> pointer(double sourceTime, std::ptrdiff_t index) const;
    // The focus point (text caret) in force at a source time.
    std::optional<Point> caret(double sourceTime) const;

    // The camera at a source time. `zoom` is the movie's default depth; `content` the
    // canvas rectangle the whole captured frame is drawn into (the source bounds).
    CameraFrame camera(double sourceTime,
                       const MovieAppearance &appearance,
                       double zoom,
                       const Rect &content,
                       const BrowserFraming &framing) const;
    // The crop of the automatic camera alone.
    Rect automaticViewport(double sourceTime,
                           const MovieAppearance &appearance,
                           double zoom,
                           const Rect &content) const;
    // The crop at a source time; without source bounds the background's content rectangle.
    Rect viewport(double sourceTime,
                  const MovieAppearance &appearance,
                  double zoom,
                  std::optional<Rect> sourceBounds = std::nullopt) const;
    // The projection of the canvas onto the output picture at a source time; `canvas` is the
    // canvas size in pixels.
    SceneProjection projection(double sourceTime,
                               const MovieAppearance &appearance,
                               double zoom,
                               const BrowserFraming &framing,
                               Size canvas) const;
    SceneProjection projection(double sourceTime,
                               const MovieAppearance &appearance,
                               double zoom,
                               Size canvas) const;

    // The square crop that frames a captured-frame subject drawn into `content` at depth
    // `zoom`, kept inside the canvas.
    static Rect crop(const Rect &subject, const Rect &content, double zoom);
    // Component by component, a + (b - a) * weight.
    static Rect blend(const Rect &a, const Rect &b, double weight);

    // The focuses of time-ordered run samples; a drag still held at the end lasts to `end`.
    static std::vector<Focus> focuses(std::span<const InteractionSample> samples, double end);
    // The automatic camera cues of those focuses, in time order.
    static std::vector<CameraCue> cameraCues(std::span<const Focus> focuses);

    const std::vector<InteractionSample> &pointers() const { return m_pointers; }
    const std::vector<double> &pointerTimes() const { return m_pointerTimes; }
    const std::vector<InteractionSample> &caretChanges() const { return m_caretChanges; }
    const std::vector<double> &caretTimes() const { return m_caretTimes; }
    const std::vector<CameraCue> &cameraCues() const { return m_cameraCues; }
    const std::vector<double> &cueTimes() const { return m_cueTimes; }
    const std::vector<ManualShot> &shots() const { return m_shots; }
    const std::vector<double> &shotStarts() const { return m_shotStarts; }

private:
    std::vector<InteractionSample> m_pointers;
    std::vector<double> m_pointerTimes;
    std::vector<InteractionSample> m_caretChanges;
    std::vector<double> m_caretTimes;
    std::vector<CameraCue> m_cameraCues;
    std::vector<double> m_cueTimes;
    std::vector<ManualShot> m_shots;
    std::vector<double> m_shotStarts;
};

} // namespace kestio
