#pragma once

#include <KestioDomain/BrowserFraming.h>
#include <KestioDomain/DemoTake.h>
#include <KestioDomain/EditDecisions.h>
#include <KestioDomain/Geometry.h>
#include <KestioDomain/MovieAppearance.h>
#include <KestioDomain/SceneProjection.h>
#include <KestioDomain/SceneTrack.h>
#include <KestioDomain/Soundtrack.h>
#include <KestioDomain/SpeedSection.h>
#include <KestioDomain/SubtitleSegment.h>
#include <KestioDomain/TimeGrid.h>
#include <KestioDomain/TimeRange.h>
#include <KestioDomain/Uuid.h>
#include <KestioDomain/ZoomSegment.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestio {

// Which part of an item's bar a drag on the timeline moves.
enum class TrackRangeEdit {
    Move,
    Leading,
    Trailing,
};

// The working edit model of one recorded take: the kept footage as clips on the time
// grid, the mappings between source and output time, every timeline edit, and the
// conversion back to stored edit decisions.
//
// A plain value. The take and the event sets derived from it never change after
// construction and are shared, immutable, between copies, so a copy (an undo entry) costs
// only the edit lists. Built and edited on the main thread; copies are read from any
// thread. No operation fails: inputs it cannot use give
// none, false or no change.
class EditTimeline final
{
public:
    // One piece of kept footage played at one speed.
    struct Clip
    {
        TimeRange source;
        TimeRange output;
        // The whole kept run between two deletions (or the movie's ends) holding this clip.
        TimeRange continuousSource;
        SpeedSection section;

        double factor() const;
        // The source time shown at output time t of this clip; its source end at or after
        // the clip's output end. Not snapped.
        double sourceTime(double outputTime) const;

        friend bool operator==(const Clip &, const Clip &) = default;
    };

    static constexpr std::int32_t kFrameRate = kestio::kFrameRate;
    static constexpr double kFrameDuration = kestio::kFrameDuration;

    // Margin kept on each side of a split, measured on the section's whole output span.
    static constexpr double kSplitMargin = 0.0333325;
    // Output length of an item added at a point.
    static constexpr double kPointItemLength = 2.0;
    // Shortest item that placement and trimming leave: one frame.
    static constexpr double kShortestItem = 0.03333333333333333;

    explicit EditTimeline(DemoTake take);
    EditTimeline(DemoTake take, const EditDecisions &edits);

    // The decisions that rebuild this timeline.
    EditDecisions edits() const;

    const MovieAppearance &appearance() const { return m_appearance; }
    void setAppearance(MovieAppearance appearance) { m_appearance = std::move(appearance); }
    // Not clamped here; edits() clamps it.
    double originalAudio() const { return m_originalAudio; }
    void setOriginalAudio(double level) { m_originalAudio = level; }
    const std::optional<std::filesystem::path> &backgroundMusicURL() const
    {
        return m_backgroundMusicURL;
    }
    void setBackgroundMusicURL(std::optional<std::filesystem::path> url)
    {
        m_backgroundMusicURL = std::move(url);
    }
    double zoomScale() const { return m_zoomScale; }
    void setZoomScale(double scale) { m_zoomScale = scale; }

    const std::vector<SpeedSection> &speedSections() const { return m_speedSections; }
    const std::vector<ZoomSegment> &zoomSegments() const { return m_zoomSegments; }
    const std::vector<SubtitleSegment> &subtitles() const { return m_subtitles; }
    const DemoTake &take() const { return recorded().take; }
    const BrowserFramingTrack &browserFraming() const { return recorded().browserFraming; }
    const std::vector<TimeRange> &deletions() const { return m_deletions; }
    const std::vector<Clip> &segments() const { return m_segments; }

    double duration() const;
    bool isEmpty() const;
    static constexpr std::int32_t frameRate() { return kFrameRate; }
    static constexpr double frameDuration() { return kFrameDuration; }

    // Mappings; t is an output time, s a source time.
    std::optional<double> sourceTime(double outputTime) const;
    std::optional<double> outputTime(double sourceTime) const;
    // A deleted time moves to the start of the next kept footage; a time past the last kept
    // footage gives the start of the last frame.
    double outputTimeAtOrAfter(double sourceTime) const;
    std::optional<SpeedSection> speedSection(double outputTime) const;
    // The output span of a section across deletions; sections match by start alone.
    std::optional<TimeRange> outputRange(const SpeedSection &section) const;
    std::optional<TimeRange> outputRange(const ZoomSegment &zoom) const;
    std::optional<TimeRange> outputRange(const SubtitleSegment &subtitle) const;
    // The start of the movie's last frame: grid(duration / frame), up, minus one, at least
    // zero, times the frame duration.
    double lastFrameStart() const;

    static double outputBoundary(double sourceTime, std::span<const Clip> clips);
    static std::optional<TimeRange> sourceRange(TimeRange output, std::span<const Clip> clips);
    static std::vector<TimeRange> merged(std::vector<TimeRange> ranges)
    {
        return kestio::merged(std::move(ranges));
    }

    Soundtrack soundtrack() const;

    // Speed sections.
    bool canSplit(double outputTime) const;
    std::optional<SpeedSection> split(double outputTime);
    bool setPlaybackSpeed(PlaybackSpeed speed, double sectionStart);

    // Deletions.
    void deleteOutputRange(TimeRange output);

    // Zooms and subtitles.
    std::optional<Uuid> addZoom(TimeRange output);
    std::optional<Uuid> addSubtitle(TimeRange output);
    std::optional<Uuid> addZoom(double outputTime);
    std::optional<Uuid> addSubtitle(double outputTime);
    void removeZoom(const Uuid &id);
    void removeSubtitle(const Uuid &id);
    void setZoomPosition(const ZoomPosition &position, const Uuid &id);
    void setZoomDepth(std::optional<double> depth, const Uuid &id);
    void setZoomRotation(const ZoomRotation &rotation, const Uuid &id);
    void setSubtitleText(const std::string &text, const Uuid &id);
    std::optional<TimeRange>
    proposedZoomRange(const Uuid &id, TrackRangeEdit edit, double deltaSeconds) const;
    std::optional<TimeRange>
    proposedSubtitleRange(const Uuid &id, TrackRangeEdit edit, double deltaSeconds) const;
    bool commitZoomRange(const Uuid &id, TrackRangeEdit edit, double deltaSeconds);
    bool commitSubtitleRange(const Uuid &id, TrackRangeEdit edit, double deltaSeconds);

    // Camera questions. The camera follows the samples on the browser page when chrome is
    // hidden and the take showed a page, otherwise every sample.
    SceneTrack sceneTrack(TimeRange sourceRange) const;
    BrowserFraming framing(double sourceTime) const;
    // The point of the captured frame under a point of the preview picture (normalized), or
    // none off the framed movie, on hidden chrome or outside the movie's time.
    std::optional<Point> sourcePoint(Point previewPoint, double outputTime, Size canvas) const;
    // The frame (a whole multiple of 1/30 s) near `near` where the zoom is most fully applied.
    std::optional<double> zoomPreviewTime(const Uuid &zoomID, double near) const;

private:
    void rebuild();
    const SceneTrack::Events &cameraEvents() const;
    std::optional<SceneProjection::Picking> previewToSource(double outputTime, Size canvas) const;

    MovieAppearance m_appearance;
    double m_originalAudio = 1;
    std::optional<std::filesystem::path> m_backgroundMusicURL;
    double m_zoomScale = 1.8;
    std::vector<SpeedSection> m_speedSections;
    std::vector<ZoomSegment> m_zoomSegments;
    std::vector<SubtitleSegment> m_subtitles;
    // What the recording holds and what is derived from it alone.
    struct Recorded
    {
        DemoTake take;
        SceneTrack::Events sceneEvents;
        // Only the samples on the browser page; none when the take never showed a page.
        std::optional<SceneTrack::Events> pageEvents;
        BrowserFramingTrack browserFraming;
    };
    std::shared_ptr<const Recorded> m_recorded;
    // A moved-from timeline reads as an empty recording.
    const Recorded &recorded() const;
    std::vector<TimeRange> m_deletions;
    std::vector<Clip> m_segments;
};

} // namespace kestio
