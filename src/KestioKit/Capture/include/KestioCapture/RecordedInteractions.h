#pragma once

#include <KestioDomain/DemoTake.h>
#include <KestioDomain/Geometry.h>
#include <KestioDomain/InteractionSample.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

// The interaction evidence of one recording: samples and key cues in system-uptime
// seconds, and the clicks into text fields whose caret is still to be found in the movie.
// A value. The recorder refines it on the main thread; the stop sequence resolves carets
// on a copy off the main thread and then moves it into the take on the main thread.
namespace kestio {

// A click into a text field whose caret the accessibility bus did not give.
struct UnresolvedCaret
{
    std::size_t index = 0; // of a release sample
    Rect field;            // normalized, within the unit square

    friend bool operator==(const UnresolvedCaret &, const UnresolvedCaret &) = default;
};

struct RecordedInteractions
{
    std::vector<InteractionSample> samples;
    std::vector<KeyCue> cues;
    std::vector<UnresolvedCaret> unresolvedCarets;

    // Uptime seconds to source seconds, none before the first movie frame or without one.
    using SourceSeconds = std::function<std::optional<double>(double uptime)>;
    // A caret search in the movie: field, from and until in source seconds.
    using CaretSearch = std::function<std::optional<Point>(const Rect &, double, double)>;

    void setSelectionBounds(const Rect &bounds, std::size_t index);
    void setCaret(Point caret, std::size_t index);
    void noteUnresolvedCaret(std::size_t index, const Rect &field);
    bool hasLaterTextInput(std::size_t index) const;

    // Looks for the noted carets in the movie with the recorded caret locator; the list
    // of unresolved carets is empty afterwards. Blocks; run it off the main thread.
    void resolveCarets(const std::filesystem::path &movie,
                       double duration,
                       const SourceSeconds &sourceSeconds,
                       std::stop_token stop = {});
    // The same with any caret search, for which the movie is opened only when needed.
    void resolveCarets(double duration,
                       const SourceSeconds &sourceSeconds,
                       const std::function<CaretSearch()> &makeSearch);

    // Moves samples and cues into the take in source time, clipped to its duration.
    void append(DemoTake &take, const SourceSeconds &sourceSeconds) const;
};

} // namespace kestio
