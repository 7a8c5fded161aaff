#include "KestioRendering/CountLimitedCache.h"

#include <cmath>
#include <limits>
#include <list>
#include <mutex>
#include <unordered_map>

namespace kestio {

struct SharedValueCache::State
{
    struct Entry
    {
        std::string key;
        std::shared_ptr<const void> value;
        std::size_t cost = 0;
    };

    std::size_t countLimit = 0;
    std::size_t costLimit = 0;
    // Guards everything below; a leaf lock, held only for list and map updates.
    mutable std::mutex mutex;
    // Most recently used first.
    mutable std::list<Entry> entries;
    std::unordered_map<std::string, std::list<Entry>::iterator> index;
    std::size_t totalCost = 0;

    void dropOne()
    {
        totalCost -= entries.back().cost;
        index.erase(entries.back().key);
        entries.pop_back();
    }
};

SharedValueCache::SharedValueCache(std::size_t countLimit, std::size_t costLimit)
    : m_state(std::make_unique<State>())
{
    m_state->countLimit = countLimit;
    m_state->costLimit = costLimit;
}

SharedValueCache::~SharedValueCache() = default;

std::shared_ptr<const void> SharedValueCache::find(const std::string &key) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->index.find(key);
    if (found == m_state->index.end()) {
        return nullptr;
    }
    m_state->entries.splice(m_state->entries.begin(), m_state->entries, found->second);
    return found->second->value;
}

void SharedValueCache::insert(const std::string &key,
                              std::shared_ptr<const void> value,
                              std::size_t cost)
{
    if (!value || m_state->countLimit == 0 || cost > m_state->costLimit) {
        return;
    }
    std::lock_guard lock(m_state->mutex);
    State &s = *m_state;
    if (const auto found = s.index.find(key); found != s.index.end()) {
        s.totalCost -= found->second->cost;
        s.entries.erase(found->second);
        s.index.erase(found);
    }
    s.entries.push_front({key, std::move(value), cost});
    s.index.emplace(key, s.entries.begin());
    s.totalCost += cost;
    while (s.entries.size() > s.countLimit || s.totalCost > s.costLimit) {
        s.dropOne();
    }
}

std::size_t SharedValueCache::count() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->entries.size();
}

long long truncatedForKey(double value)
{
    constexpr long long lowest = std::numeric_limits<long long>::min();
    constexpr long long highest = std::numeric_limits<long long>::max();
    if (std::isnan(value)) {
        return lowest;
    }
    // 2^63 is exactly representable; anything at or beyond it saturates.
    if (value >= 9223372036854775808.0) {
        return highest;
    }
    if (value <= -9223372036854775808.0) {
        return lowest + 1;
    }
    return static_cast<long long>(value);
}

std::string sizedTextKey(double width, double height, std::span<const std::string> texts)
{
    std::string key = std::to_string(truncatedForKey(width));
    key += 'x';
    key += std::to_string(truncatedForKey(height));
    for (const std::string &text : texts) {
        key += '|';
        key += std::to_string(text.size());
        key += ':';
        key += text;
    }
    return key;
}

} // namespace kestio
