#pragma once

#include <KestioDomain/BrowserViewportSample.h>
#include <KestioDomain/InteractionSample.h>
#include <KestioDomain/Json.h>

#include <filesystem>
#include <string>
#include <vector>

// A finished recording as the rest of the system sees it: the movie file, its length and the
// evidence logged while it was recorded. Plain values without behaviour; lists keep the order
// they were given in and are neither sorted nor validated here.
namespace kestio {

// One key press shown as a key caption, at a source time.
struct KeyCue
{
    double time = 0;
    std::string label;

    friend bool operator==(const KeyCue &, const KeyCue &) = default;
};

// The part of a take that is stored as JSON beside its movie.
struct TakeEvidence
{
    std::vector<KeyCue> cues;
    std::vector<InteractionSample> interactions;
    // Capture ended by itself because the source went away.
    bool wasInterrupted = false;
    std::vector<BrowserViewportSample> browserViewports;
    // The browser samples were taken on the display-sized canvas.
    bool browserOnDisplay = false;

    friend bool operator==(const TakeEvidence &, const TakeEvidence &) = default;
};

// A take in memory. It has no equality and no JSON form of its own: it is stored as its movie
// plus its evidence.
struct DemoTake
{
    std::filesystem::path url;
    double duration = 0;
    std::vector<KeyCue> cues;
    std::vector<InteractionSample> interactions;
    bool wasInterrupted = false;
    std::vector<BrowserViewportSample> browserViewports;
    bool browserOnDisplay = false;
    // Why writing stopped by itself, as the system said (a full disk); empty otherwise.
    // Told to the agent that made the take, never stored.
    std::string interruptionCause;

    DemoTake() = default;
    // Note the order: wasInterrupted comes before interactions.
    DemoTake(std::filesystem::path url,
             double duration,
             std::vector<KeyCue> cues,
             bool wasInterrupted,
             std::vector<InteractionSample> interactions,
             std::vector<BrowserViewportSample> browserViewports,
             bool browserOnDisplay);
    DemoTake(std::filesystem::path url, double duration, TakeEvidence evidence);

    TakeEvidence evidence() const;
    // At least one viewport sample found a page.
    bool hasBrowserViewport() const;
};

// All keys are required on reading; readers throw JsonError.
Json toJson(const KeyCue &cue);
KeyCue keyCueFromJson(const Json &json);
Json toJson(const TakeEvidence &evidence);
TakeEvidence takeEvidenceFromJson(const Json &json);

} // namespace kestio
