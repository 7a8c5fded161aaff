#include "KestioFiles/UniqueFd.h"

#include <unistd.h>

namespace kestio {

void UniqueFd::reset(int fd) noexcept
{
    const int old = std::exchange(m_fd, fd);
    if (old >= 0) {
        // Never retried on EINTR: Linux has already released the descriptor.
        ::close(old);
    }
}

} // namespace kestio
