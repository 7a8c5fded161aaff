#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace kestio {

// Large buffers (frames, encoder pictures) handed to the compose workers and taken back
// when their last holder lets go, so an export does not fault in and zero fresh pages for
// every frame. What the pool keeps goes with it: nothing outlives the export that made it.
template<typename T>
class RecycledPool : public std::enable_shared_from_this<RecycledPool<T>>
{
public:
    static std::shared_ptr<RecycledPool> make()
    {
        return std::shared_ptr<RecycledPool>(new RecycledPool);
    }

    // A kept value with its storage, or a new one; thread-safe.
    std::shared_ptr<T> take()
    {
        T kept;
        {
            std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                kept = std::move(m_free.back());
                m_free.pop_back();
            }
        }
        std::weak_ptr<RecycledPool> home = this->weak_from_this();
        return std::shared_ptr<T>(new T(std::move(kept)), [home](T *value) {
            if (const auto pool = home.lock()) {
                std::lock_guard lock(pool->m_mutex);
                pool->m_free.push_back(std::move(*value));
            }
            delete value;
        });
    }

private:
    RecycledPool() = default;

    std::mutex m_mutex;
    std::vector<T> m_free;
};

} // namespace kestio
