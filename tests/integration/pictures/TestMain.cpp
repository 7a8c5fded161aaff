// Runs the suite in a process whose C library checks its heap: glibc's debugging malloc,
// preloaded, puts a check byte right after every block and aborts when one is overwritten,
// and MALLOC_PERTURB_ fills fresh and freed blocks. FFmpeg's assembly writes past a buffer
// are invisible to AddressSanitizer; the check byte sees them. Under ASan, whose allocator
// replaces glibc's, the suite runs as it is.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define KESTIO_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTIO_UNDER_ASAN 1
#endif
#endif

namespace {

constexpr const char *kDebugMalloc = "libc_malloc_debug.so.0";

} // namespace

int main(int argc, char **argv)
{
#if !defined(KESTIO_UNDER_ASAN)
    if (std::getenv("KESTIO_HEAP_CHECKED") == nullptr) {
        std::string preload = kDebugMalloc;
        if (const char *earlier = std::getenv("LD_PRELOAD"); earlier != nullptr && *earlier) {
            preload += std::string(":") + earlier;
        }
        setenv("LD_PRELOAD", preload.c_str(), 1);
        setenv("MALLOC_CHECK_", "3", 1);
        setenv("MALLOC_PERTURB_", "165", 1);
        setenv("KESTIO_HEAP_CHECKED", "1", 1);
        execv("/proc/self/exe", argv);
        std::perror("cannot restart the tests with heap checking");
        return 2;
    }
    if (dlopen(kDebugMalloc, RTLD_NOW | RTLD_NOLOAD) == nullptr) {
        std::fprintf(stderr, "%s is not loaded: the heap is not checked\n", kDebugMalloc);
        return 2;
    }
#endif
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
