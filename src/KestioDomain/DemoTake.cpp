#include "KestioDomain/DemoTake.h"

#include <algorithm>

namespace kestio {

DemoTake::DemoTake(std::filesystem::path url_,
                   double duration_,
                   std::vector<KeyCue> cues_,
                   bool wasInterrupted_,
                   std::vector<InteractionSample> interactions_,
                   std::vector<BrowserViewportSample> browserViewports_,
                   bool browserOnDisplay_)
    : url(std::move(url_))
    , duration(duration_)
    , cues(std::move(cues_))
    , interactions(std::move(interactions_))
    , wasInterrupted(wasInterrupted_)
    , browserViewports(std::move(browserViewports_))
    , browserOnDisplay(browserOnDisplay_)
{}

DemoTake::DemoTake(std::filesystem::path url_, double duration_, TakeEvidence evidence_)
    : url(std::move(url_))
    , duration(duration_)
    , cues(std::move(evidence_.cues))
    , interactions(std::move(evidence_.interactions))
    , wasInterrupted(evidence_.wasInterrupted)
    , browserViewports(std::move(evidence_.browserViewports))
    , browserOnDisplay(evidence_.browserOnDisplay)
{}

TakeEvidence DemoTake::evidence() const
{
    return {cues, interactions, wasInterrupted, browserViewports, browserOnDisplay};
}

bool DemoTake::hasBrowserViewport() const
{
    return std::any_of(
        browserViewports.begin(),
        browserViewports.end(),
        [](const BrowserViewportSample &sample) { return sample.rect().has_value(); });
}

} // namespace kestio
