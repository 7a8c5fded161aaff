#include "KestioRendering/AudioPlan.h"

namespace kestio {

std::optional<std::vector<double>> AudioPlan::mix(const MovieComposition &asset) const
{
    const bool quieterSource = sourceID.has_value() && sourceVolume != 1;
    if (asset.audio.size() <= 1 && !quieterSource) {
        return std::nullopt;
    }
    std::vector<double> levels;
    levels.reserve(asset.audio.size());
    for (const AudioInput &track : asset.audio) {
        if (cueID && track.trackID == *cueID) {
            levels.push_back(1.0);
        } else if (sourceID && track.trackID == *sourceID) {
            levels.push_back(sourceVolume);
        } else {
            levels.push_back(0.5);
        }
    }
    return levels;
}

std::vector<AudioInput> AudioPlan::mixedInputs(const MovieComposition &asset) const
{
    std::vector<AudioInput> inputs = asset.audio;
    const auto levels = mix(asset);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        inputs[i].level = levels ? (*levels)[i] : 1.0;
    }
    return inputs;
}

} // namespace kestio
