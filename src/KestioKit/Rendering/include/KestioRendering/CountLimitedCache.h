#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace kestio {

// A thread-safe cache of shared immutable values with a count limit and a cost
// limit, dropping the least recently used entries beyond either. Values are shared
// pointers, so an entry dropped while a frame still uses it stays alive for that frame.
// Two threads missing one key may both compute; the later store wins.
class SharedValueCache
{
public:
    SharedValueCache(std::size_t countLimit, std::size_t costLimit);
    ~SharedValueCache();
    SharedValueCache(const SharedValueCache &) = delete;
    SharedValueCache &operator=(const SharedValueCache &) = delete;

    std::shared_ptr<const void> find(const std::string &key) const;
    void insert(const std::string &key, std::shared_ptr<const void> value, std::size_t cost);
    std::size_t count() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

template<typename T>
class CountLimitedCache
{
public:
    explicit CountLimitedCache(std::size_t countLimit,
                               std::size_t costLimit = static_cast<std::size_t>(-1))
        : m_cache(countLimit, costLimit)
    {}

    std::shared_ptr<const T> find(const std::string &key) const
    {
        return std::static_pointer_cast<const T>(m_cache.find(key));
    }
    void insert(const std::string &key, std::shared_ptr<const T> value, std::size_t cost = 1)
    {
        m_cache.insert(key, std::move(value), cost);
    }
    std::size_t count() const { return m_cache.count(); }

private:
    SharedValueCache m_cache;
};

// The integer part of a size for a cache key. NaN, infinities and values beyond the
// integer range get fixed stand-ins instead of undefined behaviour.
long long truncatedForKey(double value);

// A cache key of the truncated width and height and a list of texts, unambiguous
// whatever the texts hold.
std::string sizedTextKey(double width, double height, std::span<const std::string> texts);

} // namespace kestio
