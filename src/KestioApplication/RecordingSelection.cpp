#include <KestioApplication/RecordingSelection.h>

namespace {

void combine(std::size_t &seed, std::size_t value)
{
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template<typename T>
void combineOptional(std::size_t &seed, const std::optional<T> &value)
{
    combine(seed, value.has_value() ? 1 : 0);
    if (value) {
        combine(seed, std::hash<T>()(*value));
    }
}

} // namespace

std::size_t std::hash<kestio::RecordingPrimary>::operator()(
    const kestio::RecordingPrimary &primary) const noexcept
{
    using kestio::RecordingPrimary;
    std::size_t seed = primary.value.index();
    const std::int64_t number = std::visit(
        [](const auto &payload) -> std::int64_t {
            using Payload = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<Payload, RecordingPrimary::Window>) {
                return payload.windowID;
            } else if constexpr (std::is_same_v<Payload, RecordingPrimary::Application>) {
                return payload.processID;
            } else {
                return payload.displayID;
            }
        },
        primary.value);
    combine(seed, std::hash<std::int64_t>()(number));
    return seed;
}

std::size_t std::hash<kestio::RecordingSelection>::operator()(
    const kestio::RecordingSelection &selection) const noexcept
{
    std::size_t seed = std::hash<kestio::RecordingPrimary>()(selection.primary);
    combine(seed, std::hash<std::uint32_t>()(selection.displayID));
    combineOptional(seed, selection.additionalAppPID);
    combineOptional(seed, selection.expectedOwnerPID);
    combineOptional(seed, selection.expectedBundleIdentifier);
    return seed;
}
