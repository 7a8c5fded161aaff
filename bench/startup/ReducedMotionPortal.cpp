// The desktop portal of the cold-start benchmark: answers that animations are off, so the
// studio opens its main window at once instead of playing the launch panel first. Serves the
// session bus of DBUS_SESSION_BUS_ADDRESS until it is terminated; prints "ready" once the
// name is owned.
#include <KestioTestSupport/FakePortal.h>

#include <csignal>
#include <cstdio>

#include <unistd.h>

int main()
{
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    kestio::test::FakePortalSettings portal(
        {.colorScheme = std::nullopt, .enableAnimations = false});
    std::printf("ready\n");
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    return 0;
}
